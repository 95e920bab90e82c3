#pragma once

#include "Runtime/Transport/HuffmanTree.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>

class BitBuffer;

// Codes the texts that travel over the transport (procedure names, table
// names and cells, the engine's string values) with a fixed Huffman code that
// favours English text. One object for the process, reference counted: the
// first transport peer creates it and the last one frees it. Language 0 is
// the only one; its tree is built from kDefaultTextWeights at creation.
//
// Created and freed on the application thread; Encode and Decode run on any
// thread, since the trees are read-only once built.
class TextHuffmanCoder
{
public:
    static void AddReference();
    static void RemoveReference();
    // The object while a reference is held, else null.
    static TextHuffmanCoder* Get();

    // Writes the coded bit count as a packed u32, then the coded bits. A null
    // and an empty text both write the packed 0; with maxChars of 1 or more a
    // text of maxChars characters or longer is cut to maxChars - 1. Writes
    // nothing for a language without a tree.
    void Encode(const char* text, int maxChars, BitBuffer& stream, int language = 0);
    // Reads a text into `buffer` of maxChars characters, always terminated; a
    // longer text is cut to maxChars - 1 characters. False, with an empty
    // text, for a language without a tree or a stream shorter than its count.
    bool Decode(char* buffer, int maxChars, BitBuffer& stream, int language = 0);

    const HuffmanTree* GetTree(int language);

private:
    TextHuffmanCoder();

    using Trees = std::map<int32_t, std::unique_ptr<HuffmanTree>>;
    Trees m_Trees;
    // The last language looked up; every thread stores an entry of the same
    // map, which never changes once built.
    std::atomic<const Trees::value_type*> m_LastLookup{nullptr};
};

// Weight per byte value of the default text code; both ends of a connection
// build their tree from exactly these.
extern const std::array<uint32_t, HuffmanTree::kLeafCount> kDefaultTextWeights;
