/*
 * Turns a triangle list into strips by walking from face to face across shared edges. Init copies
 * the triangles, sorts their edges so that equal vertex pairs meet, and links the two faces on
 * each shared edge. BuildStrips then starts at a free face, tries three strips through it, keeps
 * the longest and marks its faces taken, until no face is free. The lengths and indices belong to
 * the object, and the result only points into them. The caller's index arrays are read during Init
 * alone.
 */
#include "Runtime/Graphics/Stripifier/Stripifier.h"

#include "Runtime/Graphics/Stripifier/RadixSorter.h"

#include <algorithm>
#include <numeric>
#include <utility>

namespace
{
constexpr uint32_t kFaceMask = 0x3FFFFFFFu;
} // namespace

// Edge e lies opposite vertex 2 - e, which TrackStrip uses to find a face's third vertex, so this
// numbering cannot change alone. The order of a and b does not matter; -1 means the face lacks the
// edge.
int Stripifier::FindEdge(const Face& face, uint32_t a, uint32_t b)
{
    const uint32_t* v = face.vertices;
    const auto is = [a, b](uint32_t x, uint32_t y) { return (x == a && y == b) || (x == b && y == a); };
    if (is(v[0], v[1]))
        return 0;
    if (is(v[0], v[2]))
        return 1;
    if (is(v[1], v[2]))
        return 2;
    return -1;
}

bool Stripifier::LinkFaces(uint32_t a, uint32_t b, uint32_t vertex0, uint32_t vertex1)
{
    const int edgeA = FindEdge(m_Faces[a], vertex0, vertex1);
    const int edgeB = FindEdge(m_Faces[b], vertex0, vertex1);
    if (edgeA < 0 || edgeB < 0)
        return false;
    // An edge number is 0 to 2, so the top two bits are never both set and no link can equal
    // kNoLink. Face 5 entered through its edge 2 is stored as 0x80000005.
    m_Faces[a].links[edgeA] = b | (uint32_t(edgeB) << 30);
    m_Faces[b].links[edgeB] = a | (uint32_t(edgeA) << 30);
    return true;
}

bool Stripifier::Init(const StripifierInput& input)
{
    m_Initialised = false;
    m_Input = input;
    const uint32_t faceCount = input.faceCount;
    // Face numbers must fit the 30 bits of a link.
    if (faceCount > kFaceMask || (faceCount > 0 && input.faces32 == nullptr && input.faces16 == nullptr))
        return false;

    m_Faces.resize(faceCount);
    const size_t edgeCount = size_t(faceCount) * 3;
    std::vector<uint32_t> smaller(edgeCount), larger(edgeCount), owner(edgeCount);
    for (uint32_t f = 0; f < faceCount; ++f)
    {
        Face& face = m_Faces[f];
        for (int k = 0; k < 3; ++k)
        {
            face.vertices[k] = input.faces32 != nullptr ? input.faces32[f * 3 + k] : input.faces16[f * 3 + k];
            face.links[k] = kNoLink;
        }
        const uint32_t* v = face.vertices;
        const std::pair<uint32_t, uint32_t> edges[3] = {{v[0], v[1]}, {v[0], v[2]}, {v[1], v[2]}};
        for (int k = 0; k < 3; ++k)
        {
            smaller[f * 3 + k] = std::min(edges[k].first, edges[k].second);
            larger[f * 3 + k] = std::max(edges[k].first, edges[k].second);
            owner[f * 3 + k] = f;
        }
    }

    // Equal vertex pairs end up side by side, by larger vertex, then smaller,
    // then face.
    RadixSorter sorter;
    // The weakest key goes first, since each later pass keeps the earlier order among equal keys.
    // Sorting by owner last would scatter equal pairs.
    sorter.Sort(owner.data(), edgeCount);
    sorter.Sort(smaller.data(), edgeCount);
    const std::vector<uint32_t>& order = sorter.Sort(larger.data(), edgeCount);

    for (size_t first = 0; first < edgeCount;)
    {
        const uint32_t a = order[first];
        size_t end = first + 1;
        while (end < edgeCount && smaller[order[end]] == smaller[a] && larger[order[end]] == larger[a])
            ++end;
        // One face: a boundary edge. Two: neighbours. More: no strip can
        // keep every face's winding.
        if (end - first > 2)
            return false;
        // A triangle that repeats a vertex, such as (5, 5, 7), holds the pair 5-7 twice and is
        // linked to itself. TrackStrip stops there because the face already carries the current
        // mark.
        if (end - first == 2 && !LinkFaces(owner[a], owner[order[first + 1]], smaller[a], larger[a]))
            return false;
        first = end;
    }
    m_Initialised = true;
    return true;
}

uint32_t Stripifier::TrackStrip(uint32_t face, uint32_t oldest, uint32_t middle, uint32_t* strip, uint32_t* faces)
{
    strip[0] = oldest;
    strip[1] = middle;
    uint32_t length = 2;
    for (;;)
    {
        const Face& current = m_Faces[face];
        const int entry = FindEdge(current, oldest, middle);
        if (entry < 0)
            break;
        const uint32_t newest = current.vertices[2 - entry];
        strip[length++] = newest;
        *faces++ = face;
        // The mark is set before the next face is looked at, so a closed ring of faces ends the
        // strip instead of running round for ever.
        m_TrialMarks[face] = m_Trial;

        const int exit = FindEdge(current, middle, newest);
        if (exit < 0 || current.links[exit] == kNoLink)
            break;
        const uint32_t next = current.links[exit] & kFaceMask;
        if (IsTaken(next))
            break;
        // The exit edge becomes the next face's entry edge. With faces (0, 1, 2) and (2, 1, 3) and
        // the start pair 0, 1, the strip grows to 0 1 2 and then 0 1 2 3.
        face = next;
        oldest = middle;
        middle = newest;
    }
    return length;
}

Stripifier::Strip& Stripifier::BuildBestStrip(uint32_t face)
{
    const uint32_t* v = m_Faces[face].vertices;
    const uint32_t starts[3][2] = {{v[0], v[1]}, {v[2], v[0]}, {v[1], v[2]}};
    Strip* best = nullptr;
    for (int j = 0; j < 3; ++j)
    {
        Strip& trial = m_Trials[j];
        // A new number voids the marks of the previous trial. At most three trials run per face,
        // so with 30-bit face numbers the counter cannot wrap.
        ++m_Trial;
        uint32_t* indices = trial.indices.data();
        uint32_t* faces = trial.faces.data();
        const uint32_t firstLength = TrackStrip(face, starts[j][0], starts[j][1], indices, faces);
        std::reverse(indices, indices + firstLength);
        std::reverse(faces, faces + firstLength - 2);
        // Back through the start face and on beyond the start pair.
        const uint32_t from = firstLength - 3;
        // The start face now ends the reversed run and is walked again, rewriting its three
        // indices in place. A first run 0 1 2 3 4 becomes 4 3 2 1 0 with from = 2; the second run
        // writes 2 1 0 and then 5 for one more face, so the length is 6 for four faces.
        const uint32_t secondLength = TrackStrip(face, indices[from], indices[from + 1], indices + from, faces + from);
        trial.firstLength = firstLength;
        trial.length = from + secondLength;
        if (best == nullptr || trial.length > best->length)
            best = &trial;
    }
    for (uint32_t i = 0; i + 2 < best->length; ++i)
        m_Taken[best->faces[i]] = 1;
    return *best;
}

void Stripifier::AppendIndices(const uint32_t* strip, uint32_t length)
{
    if (m_Input.wordIndices)
    {
        for (uint32_t i = 0; i < length; ++i)
            m_Indices16.push_back(static_cast<uint16_t>(strip[i]));
    }
    else
    {
        m_Indices32.insert(m_Indices32.end(), strip, strip + length);
    }
}

void Stripifier::ConnectAllStrips()
{
    // Joined through 32-bit indices whatever the output size.
    std::vector<uint32_t> strips;
    if (m_Input.wordIndices)
        strips.assign(m_Indices16.begin(), m_Indices16.end());
    else
        strips.swap(m_Indices32);

    std::vector<uint32_t> joined;
    joined.reserve(strips.size() + 3 * m_Lengths.size());
    size_t start = 0;
    for (size_t s = 0; s < m_Lengths.size(); ++s)
    {
        const uint32_t* strip = strips.data() + start;
        uint32_t length = m_Lengths[s];
        start += length;
        if (s > 0)
        {
            const bool oddBefore = joined.size() % 2 != 0;
            joined.push_back(joined.back());
            joined.push_back(strip[0]);
            // The next strip must start on an even triangle to keep its
            // winding.
            if (m_Input.oneSided && oddBefore)
            {
                // A first index that is already doubled, as BuildStrips may leave it, can lose one
                // copy, which shifts the strip by one just as an added index does. Otherwise 0 1 2
                // and 5 6 7 join as 0 1 2 2 5 5 5 6 7, the second strip starting at position 6.
                if (length > 1 && strip[1] == strip[0])
                {
                    ++strip;
                    --length;
                }
                else
                {
                    joined.push_back(strip[0]);
                }
            }
        }
        joined.insert(joined.end(), strip, strip + length);
    }

    m_Lengths.assign(1, static_cast<uint32_t>(joined.size()));
    m_Indices16.clear();
    m_Indices32.clear();
    AppendIndices(joined.data(), static_cast<uint32_t>(joined.size()));
}

bool Stripifier::BuildStrips(StripifierResult& outResult)
{
    if (!m_Initialised)
        return false;
    const uint32_t faceCount = m_Input.faceCount;
    m_Taken.assign(faceCount, 0);
    m_TrialMarks.assign(faceCount, 0);
    m_Trial = 0;
    for (Strip& trial : m_Trials)
    {
        // A strip holds every face at most, plus its start pair, the
        // winding fix and room to spare.
        trial.indices.resize(size_t(faceCount) + 5);
        trial.faces.resize(size_t(faceCount) + 2);
    }
    m_Lengths.clear();
    m_Indices16.clear();
    m_Indices32.clear();

    RadixSorter sorter;
    std::vector<uint32_t> order(faceCount);
    if (m_Input.sortByNeighbourCount)
    {
        std::vector<uint32_t> neighbourCounts(faceCount);
        for (uint32_t f = 0; f < faceCount; ++f)
        {
            for (uint32_t link : m_Faces[f].links)
                neighbourCounts[f] += link != kNoLink ? 1 : 0;
        }
        order = sorter.Sort(neighbourCounts.data(), faceCount);
    }
    else
    {
        std::iota(order.begin(), order.end(), 0u);
    }

    // Every strip takes at least the free face it starts from.
    size_t position = 0;
    for (uint32_t done = 0; done < faceCount;)
    {
        // Taken faces stay taken during a build, so position only moves forward, and done <
        // faceCount guarantees a free face ahead.
        while (m_Taken[order[position]] != 0)
            ++position;
        Strip& strip = BuildBestStrip(order[position]);
        done += strip.length - 2;

        uint32_t* indices = strip.indices.data();
        // The start pairs follow the face's winding, but BuildBestStrip's reversal turns the start
        // face round and leaves it at triangle firstLength - 3. Odd triangles are flipped back by
        // the strip itself; an odd firstLength means an even triangle, which is not.
        if (m_Input.oneSided && strip.firstLength % 2 != 0)
        {
            // The start face must be an even triangle of the strip.
            if (strip.length <= 4)
            {
                // Here firstLength is 3, so the start face comes first. Swapping turns 2 1 0 5
                // into 2 0 1 5, which flips both faces without an added index.
                std::swap(indices[1], indices[2]);
            }
            else
            {
                std::reverse(indices, indices + strip.length);
                // The reversal moves the start face to triangle length - firstLength. With
                // firstLength 5, 4 3 2 1 0 5 becomes 5 0 1 2 3 4 and the face sits on triangle 1;
                // doubling the first index moves it to 2.
                if ((strip.length - strip.firstLength) % 2 != 0)
                {
                    std::copy_backward(indices, indices + strip.length, indices + strip.length + 1);
                    ++strip.length;
                }
            }
        }
        m_Lengths.push_back(strip.length);
        AppendIndices(indices, strip.length);
    }
    if (m_Input.connectAll && m_Lengths.size() > 1)
        ConnectAllStrips();

    outResult.stripCount = static_cast<uint32_t>(m_Lengths.size());
    outResult.lengths = m_Lengths.data();
    outResult.indices = m_Input.wordIndices ? static_cast<const void*>(m_Indices16.data()) : m_Indices32.data();
    return true;
}
