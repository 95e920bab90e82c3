#pragma once

#include <cstdint>
#include <vector>

// What to stripify: faceCount index triples, from faces32 or, when that is
// null, from faces16, and how.
struct StripifierInput
{
    uint32_t faceCount = 0;
    const uint32_t* faces32 = nullptr;
    const uint16_t* faces16 = nullptr;
    // Output indices are 16-bit (else 32-bit).
    bool wordIndices = false;
    // Keep each face's winding.
    bool oneSided = true;
    // Start strips from faces with the fewest neighbours first.
    bool sortByNeighbourCount = true;
    // Join all strips into one with degenerate triangles.
    bool connectAll = true;
};

// Borrowed from the stripifier, valid until it is destroyed or rebuilt.
struct StripifierResult
{
    uint32_t stripCount = 0;
    const uint32_t* lengths = nullptr;
    // uint16_t or uint32_t by the input's wordIndices; strips back to back.
    const void* indices = nullptr;
};

// Grows strips greedily over the face adjacency of a triangle list. Init
// builds the adjacency (it fails when an edge is shared by more than two
// faces); BuildStrips covers every face with strips and joins them when
// asked. Work and memory are linear in the face count.
class Stripifier
{
public:
    bool Init(const StripifierInput& input);
    // False without a successful Init.
    bool BuildStrips(StripifierResult& outResult);

private:
    static constexpr uint32_t kNoLink = 0xFFFFFFFFu;

    // Links across edge 0 (v0, v1), 1 (v0, v2) and 2 (v1, v2): the
    // neighbour's face number in the low 30 bits and the neighbour's own edge
    // number in the top 2.
    struct Face
    {
        uint32_t vertices[3];
        uint32_t links[3];
    };

    struct Strip
    {
        std::vector<uint32_t> indices;
        std::vector<uint32_t> faces;
        uint32_t length = 0;
        uint32_t firstLength = 0;
    };

    static int FindEdge(const Face& face, uint32_t a, uint32_t b);
    bool LinkFaces(uint32_t a, uint32_t b, uint32_t vertex0, uint32_t vertex1);
    // Taken for good, or by the strip being tried.
    bool IsTaken(uint32_t face) const { return m_Taken[face] != 0 || m_TrialMarks[face] == m_Trial; }
    // Writes a strip from the pair (oldest, middle) through face and its
    // free neighbours into strip and faces; answers the strip's length.
    uint32_t TrackStrip(uint32_t face, uint32_t oldest, uint32_t middle, uint32_t* strip, uint32_t* faces);
    // The longest of the three strips through face, its faces marked taken.
    Strip& BuildBestStrip(uint32_t face);
    void AppendIndices(const uint32_t* strip, uint32_t length);
    void ConnectAllStrips();

    StripifierInput m_Input;
    bool m_Initialised = false;
    std::vector<Face> m_Faces;

    std::vector<uint8_t> m_Taken;
    // A face marked with the current trial number is taken by that trial
    // only, so trials never copy the marks.
    std::vector<uint32_t> m_TrialMarks;
    uint32_t m_Trial = 0;
    Strip m_Trials[3];

    std::vector<uint32_t> m_Lengths;
    std::vector<uint32_t> m_Indices32;
    std::vector<uint16_t> m_Indices16;
};
