/*
 * Walks a stored type tree with a stack of open fields and works out the byte position of each, so
 * that a transfer routine can ask for fields by name in its own order. BeginField searches the
 * open node's children, skips the bytes of those it passes and pushes a cursor, which EndField
 * pops. A second stack remembers, for each open array, which element comes next and where the last
 * one located began. A failed stream or a used-up node budget stops the read. Init has to come
 * first, and the stream must be bound before values can be read.
 */
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"

#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>

namespace
{
// Positions derived from hostile sizes and counts are kept far inside the
// 64-bit range so later additions cannot wrap; any of them lies outside
// every object and fails the next bounds test.
constexpr int64_t kPositionLimit = int64_t(1) << 40;

void Advance(int64_t& position, int64_t delta)
{
    position = std::clamp<int64_t>(position + delta, -kPositionLimit, kPositionLimit);
}

// Stored nodes a walk may visit: plenty for any layout a writer produces
// (every visited node but a few holds bytes of the object), few enough that
// a tree of thousands of empty nodes repeated for every byte ends quickly.
constexpr int64_t kWorkBase = int64_t(1) << 20;
// An object of 1000 bytes may have 1048576 + 64000 = 1112576 nodes visited.
constexpr int64_t kWorkPerByte = 64;
} // namespace

SafeBinaryRead::SafeBinaryRead()
    : TransferKind(kTransferNoOptions)
{
}

SafeBinaryRead::~SafeBinaryRead() = default;

// Drops the open fields and arrays of an earlier read and refills the budget. The stream is not
// touched here; it is bound separately.
void SafeBinaryRead::Init(const TypeTree& storedRoot, int byteStart, int byteSize, uint32_t options)
{
    m_OldBaseType = &storedRoot;
    m_ByteStart = byteStart;
    m_ByteSize = byteSize;
    SetOptions(options);
    m_NodeStack.clear();
    m_ArrayStack.clear();
    m_PositionAfterCount = 0;
    m_WorkLeft = kWorkBase + kWorkPerByte * std::max(byteSize, 0);
    m_WorkReported = false;
}

bool SafeBinaryRead::InitNestedReader(SafeBinaryRead& outer)
{
    BlockStreamReader& outerStream = outer.m_Stream;
    if (outer.m_NodeStack.empty() || !outerStream.IsBound())
        return false;
    const NodeCursor& current = outer.m_NodeStack.back();
    // The nested range is the overlap of the outer reader's range and its stream's range, so a
    // converter reads no further than the outer reader may. A field starting right at the end
    // passes with size 0, and reading a value from it then fails its own range check.
    const int64_t rangeStart = std::max<int64_t>(outer.m_ByteStart, outerStream.GetRangeStart());
    const int64_t rangeEnd =
        std::min<int64_t>(int64_t(outer.m_ByteStart) + outer.m_ByteSize, outerStream.GetRangeEnd());
    if (current.position < rangeStart || current.position > rangeEnd)
        return false;
    Init(*current.node, static_cast<int>(current.position), static_cast<int>(rangeEnd - current.position),
         outer.GetOptions());
    m_Stream.BeginRead(*outerStream.GetBlockCache(), m_ByteStart, m_ByteSize);
    return true;
}

bool SafeBinaryRead::IsReadableAsBlock(const TypeTree& node)
{
    // A size of -1 marks a length that varies. Padding rules out a block too, because the stored
    // size leaves it out: 5-byte elements aligned to 4 and starting at 0 lie 8 bytes apart, not 5.
    return node.m_ByteSize >= 0 && (node.m_MetaFlag & (kFieldFlagAlignAfter | kFieldFlagAnyChildAligned)) == 0;
}

int64_t SafeBinaryRead::MinimumStoredSize(const TypeTree& element)
{
    // The -1 of a varying length and the 0 of an empty node both count as 1, so 5000 such elements
    // claim 5000 bytes.
    return std::max<int64_t>(element.m_ByteSize, 1);
}

bool SafeBinaryRead::IsStopped()
{
    // Tested first, so that running out of work is not reported on top of a failed stream.
    if (m_Stream.HasFailed())
        return true;
    // SkipNode decrements before it tests, so 0 means the last allowed node was visited and only a
    // negative value means that one was refused.
    if (m_WorkLeft >= 0)
        return false;
    if (!m_WorkReported)
    {
        m_WorkReported = true;
        const std::string path = m_Stream.IsBound() ? m_Stream.GetBlockCache()->GetPathName() : std::string("none");
        ErrorString("The file '" + path + "' is corrupted! Remove it and launch korva again!\n" +
                    "[Stored layout takes more walking than the object's bytes allow]");
    }
    return true;
}

void SafeBinaryRead::Skip(const TypeTree& node, int64_t& position)
{
    SkipNode(node, m_Stream, position, HasOption(kTransferSwapEndian), &m_WorkLeft);
}

const TypeTree* SafeBinaryRead::GetCurrentStoredNode() const
{
    return m_NodeStack.empty() ? nullptr : m_NodeStack.back().node;
}

int SafeBinaryRead::BeginField(const char* name, const char* typeName, ValueConverter* outConverter)
{
    if (outConverter != nullptr)
        *outConverter = nullptr;
    if (m_OldBaseType == nullptr)
        return kFieldAbsent;

    if (m_NodeStack.empty())
    {
        // The root: the object itself. Its stored type is not compared, so a
        // class read under a renamed class name still finds its fields.
        if (m_OldBaseType->m_Name != name)
            ErrorString("name != m_OldBaseType->m_Name");
        NodeCursor root;
        root.node = m_OldBaseType;
        root.wantedType = typeName;
        root.position = m_ByteStart;
        root.searchPosition = m_ByteStart;
        root.searchChild = m_OldBaseType->m_Children.begin();
        m_NodeStack.push_back(root);
        return kFieldFound;
    }

    if (IsStopped())
        return kFieldAbsent;
    NodeCursor& parent = m_NodeStack.back();
    const TypeTree& node = *parent.node;

    // Fields asked for in stored order are found by going on from the last
    // one found.
    int64_t position = parent.searchPosition;
    // The search resumes at the child found last, not behind it, so the same name is found again
    // when asked for again. Repeated requests for an array's data child depend on this.
    TypeTree::Children::const_iterator child = parent.searchChild;
    for (; child != node.m_Children.end(); ++child)
    {
        if (child->m_Name == name)
            break;
        Skip(*child, position);
    }

    if (child == node.m_Children.end())
    {
        // Out of order, or stored under an old name: search again from the
        // parent's first child.
        const StoredFieldNames* oldNames = FindFieldRenames(parent.wantedType, name);
        // The current name competes with the old ones in this pass, and the first match in stored
        // order wins.
        position = parent.position;
        for (child = node.m_Children.begin(); child != node.m_Children.end(); ++child)
        {
            if (child->m_Name == name || (oldNames != nullptr && oldNames->count(child->m_Name) != 0))
                break;
            Skip(*child, position);
        }
        // An absent field leaves the parent's search state alone, so the next request still
        // resumes at the last child found. A walk that stopped early has no usable position and
        // counts as absent too.
        if (child == node.m_Children.end() || IsStopped())
            return kFieldAbsent;
    }

    // Saved before an element offset is added: for an array's data child, searchPosition keeps
    // naming element 0, from which LocateArrayElement counts.
    parent.searchChild = child;
    parent.searchPosition = position;
    // The first child is the count, which BeginArray reads before it pushes this array's cursor.
    // Locating an element for it would advance the enclosing array's index.
    if (node.m_IsArray != 0 && child != node.m_Children.begin())
        LocateArrayElement(*child, position);

    const TypeTree& found = *child;
    NodeCursor cursor;
    cursor.node = &found;
    cursor.wantedType = typeName;
    cursor.position = position;
    cursor.searchPosition = position;
    cursor.searchChild = found.m_Children.begin();
    // parent is not used past this point: the push may move it.
    m_NodeStack.push_back(cursor);

    if (found.m_Type == typeName || IsAcceptedTypeRename(found.m_Type, typeName))
        return IsReadableAsBlock(found) ? kFieldFoundFixedSize : kFieldFound;
    if (outConverter != nullptr)
        *outConverter = FindConversion(found.m_Type, typeName);
    // The field is open even when no converter was found, so the caller still has to close it.
    return kFieldNeedsConversion;
}

void SafeBinaryRead::EndField()
{
    if (!m_NodeStack.empty())
        m_NodeStack.pop_back();
}

void SafeBinaryRead::LocateArrayElement(const TypeTree& element, int64_t& position)
{
    if (m_ArrayStack.empty())
        return;
    ArrayCursor& array = m_ArrayStack.back();
    const int32_t index = array.elementIndex;
    if (IsReadableAsBlock(element))
    {
        // Element 3 of 12-byte elements lies 36 bytes past element 0.
        Advance(position, int64_t(index) * element.m_ByteSize);
    }
    else
    {
        // Variable elements: walk from the element located last, or from the
        // first when going back.
        int64_t at = position;
        int32_t atIndex = 0;
        // cachedIndex starts at the largest int32_t, so the first request normally walks from
        // element 0. Later requests in order resume at the element before and skip just one, which
        // keeps a full pass linear in the count.
        if (index >= array.cachedIndex)
        {
            at = array.cachedPosition;
            atIndex = array.cachedIndex;
        }
        for (; atIndex < index && !IsStopped(); ++atIndex)
            Skip(element, at);
        array.cachedIndex = index;
        array.cachedPosition = at;
        position = at;
    }
    // Advances by itself, so asking for the data child again yields the next element; to read
    // another one, set elementIndex beforehand.
    array.elementIndex = index + 1;
}

bool SafeBinaryRead::BeginArray(const char* name, const char* typeName, int32_t& count)
{
    // A different stored type does not refuse the array here; only an absent field does.
    if (BeginField(name, typeName, nullptr) == kFieldAbsent)
        return false;

    // Reading the count pushes onto the node stack, which may move this cursor, so it is fetched
    // anew afterwards. node refers to the borrowed tree and stays valid.
    NodeCursor& array = m_NodeStack.back();
    const TypeTree& node = *array.node;
    m_PositionAfterCount = array.position;
    // Read into a local, so a refused count leaves the caller's value as it was.
    int32_t storedCount = count;
    if (ReadNamedField(storedCount, "size", "SInt32"))
    {
        // Where the count ended: the elements start there.
        const NodeCursor& arrayAfterSize = m_NodeStack.back();
        // searchChild is still the count's node and searchPosition its first byte, so the skip
        // follows the stored width: an unpadded 2-byte count at 100 puts the elements at 102.
        int64_t after = arrayAfterSize.searchPosition;
        Skip(*arrayAfterSize.searchChild, after);
        m_PositionAfterCount = after;
        const int64_t elementSize = node.m_Children.empty() ? 1 : MinimumStoredSize(node.m_Children.back());
        // A count is accepted only when that many elements can fit in the
        // bytes left; a negative one is refused as a negative size.
        const int64_t claimed = storedCount < 0 ? storedCount : storedCount * elementSize;
        // With 500 bytes left, a count of 100 elements of 8 bytes claims 800 and fails the stream.
        if (!IsStopped() && m_Stream.IsBound())
            m_Stream.CheckRange(after, claimed);
    }
    if (IsStopped() || storedCount < 0)
    {
        // After false the caller does not call EndArray, so the field opened above is closed here.
        EndField();
        return false;
    }
    count = storedCount;
    m_ArrayStack.push_back(ArrayCursor());
    return true;
}

void SafeBinaryRead::EndArray()
{
    // Popping this array's cursor puts that of the enclosing array, if there is one, back on top.
    if (!m_ArrayStack.empty())
        m_ArrayStack.pop_back();
    EndField();
}

void SafeBinaryRead::SkipNode(const TypeTree& node, BlockStreamReader& reader, int64_t& position, bool swapped,
                              int64_t* workLeft)
{
    if (workLeft != nullptr && --*workLeft < 0)
        return;
    if (node.m_ByteSize < -1)
    {
        // No layout has a negative size; going back could walk forever.
        if (reader.IsBound())
            reader.CheckRange(position, node.m_ByteSize);
        return;
    }
    // The recorded size is enough only without padding inside. With an aligned child the length
    // depends on where the node starts, so it is walked below even when a size is recorded.
    if (node.m_ByteSize != -1 && (node.m_MetaFlag & kFieldFlagAnyChildAligned) == 0)
    {
        Advance(position, node.m_ByteSize);
    }
    else if (node.m_IsArray != 0)
    {
        // Stays 0 when the count cannot be read, so no elements are walked.
        int32_t count = 0;
        if (reader.IsBound() && reader.CheckRange(position, 4))
        {
            reader.Seek(static_cast<int>(position));
            reader.Read(count);
            if (swapped)
                SwapEndianBytes(count);
        }
        Advance(position, 4);
        if (count > 0 && !node.m_Children.empty() && !reader.HasFailed())
        {
            const TypeTree& element = node.m_Children.back();
            if (IsReadableAsBlock(element))
            {
                // A count of 3 with 12-byte elements moves the position 4 + 36 = 40 bytes in all,
                // without visiting an element.
                Advance(position, int64_t(count) * element.m_ByteSize);
            }
            else if (reader.IsBound() && reader.CheckRange(position, count * MinimumStoredSize(element)))
            {
                // The budget is tested on every turn because a refused visit returns without
                // moving the position, and the loop would otherwise run through the whole count.
                for (int32_t i = 0; i < count && !reader.HasFailed() && (workLeft == nullptr || *workLeft >= 0); ++i)
                    SkipNode(element, reader, position, swapped, workLeft);
            }
        }
    }
    else
    {
        for (const TypeTree& child : node.m_Children)
        {
            if (reader.HasFailed() || (workLeft != nullptr && *workLeft < 0))
                break;
            SkipNode(child, reader, position, swapped, workLeft);
        }
    }
    // Rounds the position itself, not the node's length, up to a multiple of 4: 13 becomes 16, and
    // 16 stays.
    if ((node.m_MetaFlag & kFieldFlagAlignAfter) != 0)
        position = (position + 3) & ~int64_t(3);
}

bool SafeBinaryRead::CurrentFieldInRange()
{
    if (m_NodeStack.empty() || !m_Stream.IsBound())
        return false;
    // ReadNamedField asks this before running a converter. The converter reads through a nested
    // reader with a stream of its own, so testing here makes a bad position fail this reader and
    // stop the rest of the object.
    return m_Stream.CheckRange(m_NodeStack.back().position, 0);
}

// Applies to the innermost open field and has to run before StoredVersionMatches is asked there;
// until then version 1 is expected.
void SafeBinaryRead::DeclareVersion(int version)
{
    if (!m_NodeStack.empty())
        m_NodeStack.back().expectedVersion = version;
}

bool SafeBinaryRead::StoredVersionMatches() const
{
    return !m_NodeStack.empty() && m_NodeStack.back().expectedVersion == m_NodeStack.back().node->m_Version;
}

bool SafeBinaryRead::StoredVersionIs(int version) const
{
    return !m_NodeStack.empty() && m_NodeStack.back().node->m_Version == version;
}

void SafeBinaryRead::ReadTypelessHeader(int32_t& size, int32_t& dataPosition, const char* name, uint32_t /*flags*/)
{
    int32_t count = 0;
    if (!BeginArray(name, "TypelessData", count))
    {
        // Reached for a refused count as well as for an absent field. Size 0 makes a later
        // TransferTypelessBody do nothing.
        size = 0;
        dataPosition = -6666;
        return;
    }
    size = count;
    // Accepted counts lie inside the range, so the position fits.
    dataPosition = static_cast<int32_t>(std::clamp<int64_t>(m_PositionAfterCount, INT32_MIN, INT32_MAX));
    // Only size and position leave this method; TransferTypelessBody works from them alone and
    // needs no open field.
    EndArray();
}

void SafeBinaryRead::TransferTypelessBody(int32_t dataPosition, int32_t offset, int32_t size, void* destination)
{
    if (destination == nullptr || size <= 0)
        return;
    // Widened before the addition, so two large 32-bit values cannot wrap into a position that
    // seems to lie in range.
    const int64_t start = int64_t(dataPosition) + offset;
    if (!m_Stream.IsBound() || !m_Stream.CheckRange(start, size))
    {
        std::memset(destination, 0, size_t(size));
        return;
    }
    m_Stream.Seek(static_cast<int>(start));
    m_Stream.ReadRaw(destination, size);
}

void SafeBinaryRead::TransferPersistentPointer(InstanceID& id)
{
    FileReference reference;
    const bool hasFileID = ReadNamedField(reference.fileID, "m_FileID", "SInt32");
    const bool hasPathID = ReadNamedField(reference.pathID, "m_PathID", "SInt32");
    // One stored half is enough; the other keeps the value FileReference starts with. After a stop
    // the id is left alone instead of being set from a half-read reference.
    if ((!hasFileID && !hasPathID) || IsStopped())
        return;
    // Without kTransferFileReferences the stored m_FileID is itself the instance id, and the path
    // id is ignored.
    id = HasOption(kTransferFileReferences) ? FileIDToInstanceID(reference) : reference.fileID;
}
