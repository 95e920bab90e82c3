/*
 * Packs text with Huffman codes through one coder shared by the whole process. The first
 * AddReference creates it and the last RemoveReference deletes it, while Get hands it out without
 * a lock. A coded text is a packed bit count followed by that many code bits, which lets Decode
 * check the size before it reads. Trees are looked up by language, and the constructor fills in
 * language 0.
 */
#include "Runtime/Transport/TextHuffmanCoder.h"

#include "Runtime/Transport/BitBuffer.h"

#include <cstring>
#include <mutex>

namespace
{
std::mutex s_ReferenceLock;
int s_References = 0;
std::atomic<TextHuffmanCoder*> s_Instance{nullptr};

// Weights by character code; codes not listed weigh 0. Both ends of a connection must build from
// the same weights, because a different tree would read the same bits as other text.
constexpr auto MakeDefaultWeights()
{
    struct Entry
    {
        int value;
        uint32_t weight;
    };
    constexpr Entry kEntries[] = {
        {10, 722},   {13, 2},     {32, 11084}, {33, 58},    {34, 63},    {35, 1},     {37, 31},    {39, 317},
        {40, 64},    {41, 64},    {42, 44},    {44, 695},   {45, 62},    {46, 980},   {47, 266},   {48, 69},
        {49, 67},    {50, 56},    {51, 7},     {52, 73},    {53, 3},     {54, 14},    {55, 2},     {56, 69},
        {57, 1},     {58, 167},   {59, 9},     {60, 1},     {61, 2},     {62, 25},    {63, 94},    {65, 195},
        {66, 139},   {67, 34},    {68, 96},    {69, 48},    {70, 103},   {71, 56},    {72, 125},   {73, 653},
        {74, 21},    {75, 5},     {76, 23},    {77, 64},    {78, 85},    {79, 44},    {80, 34},    {81, 7},
        {82, 92},    {83, 76},    {84, 147},   {85, 12},    {86, 14},    {87, 57},    {88, 15},    {89, 39},
        {90, 15},    {91, 1},     {92, 1},     {93, 1},     {94, 2},     {95, 3},     {97, 3611},  {98, 845},
        {99, 1077},  {100, 1884}, {101, 5870}, {102, 841},  {103, 1057}, {104, 2501}, {105, 3212}, {106, 164},
        {107, 531},  {108, 2019}, {109, 1330}, {110, 3056}, {111, 4037}, {112, 848},  {113, 47},   {114, 2586},
        {115, 2919}, {116, 4771}, {117, 1707}, {118, 535},  {119, 1106}, {120, 152},  {121, 1243}, {122, 100},
        {124, 2},    {126, 10},
    };
    std::array<uint32_t, HuffmanTree::kLeafCount> weights{};
    for (const Entry& entry : kEntries)
        weights[size_t(entry.value)] = entry.weight;
    return weights;
}

} // namespace

const std::array<uint32_t, HuffmanTree::kLeafCount> kDefaultTextWeights = MakeDefaultWeights();

void TextHuffmanCoder::AddReference()
{
    std::lock_guard<std::mutex> lock(s_ReferenceLock);
    if (s_References++ == 0)
        s_Instance.store(new TextHuffmanCoder());
}

void TextHuffmanCoder::RemoveReference()
{
    std::lock_guard<std::mutex> lock(s_ReferenceLock);
    if (s_References == 0)
        return;
    // The pointer is cleared before the object is destroyed, so a later Get returns null. A
    // pointer obtained earlier is dead after this, so users must hold a reference while they work
    // with it. Surplus calls are ignored above.
    if (--s_References == 0)
        delete s_Instance.exchange(nullptr);
}

TextHuffmanCoder* TextHuffmanCoder::Get()
{
    return s_Instance.load();
}

TextHuffmanCoder::TextHuffmanCoder()
{
    auto tree = std::make_unique<HuffmanTree>();
    tree->Build(kDefaultTextWeights);
    m_Trees.emplace(0, std::move(tree));
}

const HuffmanTree* TextHuffmanCoder::GetTree(int language)
{
    // Remembers the last entry found, to spare the map search for repeated calls with one
    // language. An outdated value only costs another search, since its language is compared first.
    const Trees::value_type* last = m_LastLookup.load(std::memory_order_relaxed);
    if (last != nullptr && last->first == language)
        return last->second.get();
    const auto found = m_Trees.find(language);
    if (found == m_Trees.end())
        return nullptr;
    m_LastLookup.store(&*found, std::memory_order_relaxed);
    return found->second.get();
}

void TextHuffmanCoder::Encode(const char* text, int maxChars, BitBuffer& stream, int language)
{
    const HuffmanTree* tree = GetTree(language);
    if (tree == nullptr)
        return;
    if (text == nullptr)
    {
        stream.WritePacked(uint32_t(0));
        return;
    }
    size_t length = std::strlen(text);
    // Leaves room for the receiver's terminator: with maxChars 32, a 40-character text is cut to
    // 31. A maxChars below 1 means no cut.
    if (maxChars >= 1 && length >= size_t(maxChars))
        length = size_t(maxChars - 1);
    // Coded into a buffer of its own because the bit count must go out first and is known only
    // afterwards.
    BitBuffer coded;
    tree->EncodeBytes(reinterpret_cast<const uint8_t*>(text), int(length), coded);
    stream.WritePacked(uint32_t(coded.GetBitsUsed()));
    stream.WriteBits(coded.GetData(), coded.GetBitsUsed(), false);
}

bool TextHuffmanCoder::Decode(char* buffer, int maxChars, BitBuffer& stream, int language)
{
    // A buffer without room for the terminator gets nothing written into it.
    if (maxChars >= 1)
        buffer[0] = 0;
    const HuffmanTree* tree = GetTree(language);
    uint32_t bitCount = 0;
    // Refuses a bit count beyond what the stream still holds, before any decoding.
    if (tree == nullptr || !stream.ReadPacked(bitCount) || bitCount > uint32_t(stream.GetUnreadBits()))
        return false;
    const int64_t decoded = tree->DecodeToBuffer(stream, bitCount, maxChars, buffer);
    // Ends the text inside the buffer: with maxChars 32, 10 decoded characters put the terminator
    // at index 10, and 32 or more put it at 31. A text cut this way still counts as success.
    if (maxChars >= 1)
        buffer[decoded < maxChars ? decoded : maxChars - 1] = 0;
    return true;
}
