/*
 * Appends a readable account of an opened serialized file to the caller's string: header, stored
 * type trees, object table, external references and trailing text, then the objects' field values.
 * For the values, DumpObject copies an object's bytes out of the block cache and lets
 * WalkStoredFields follow the stored type tree over them. The walk calls back into FieldPrinter,
 * which keeps the state needed to fold strings and array counts into single lines. A failing
 * object leaves an error line and a false result, and the dump goes on with the next one.
 */
#include "Tools/serdump/SerializedFileDump.h"

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/SerializedFileFieldWalk.h"
#include "Runtime/Serialize/SwapEndianBytes.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cinttypes>
#include <cstring>
#include <vector>

namespace
{
// The depth must not be negative: the cast to size_t would turn -1 into an enormous length.
std::string Indent(int depth)
{
    return std::string(size_t(depth) * 2, ' ');
}

// Texts from the file are shown quoted with every byte that is not plain
// printable ASCII escaped, so a dump is always one clean line per field.
std::string Quote(const char* text, size_t length)
{
    std::string out = "\"";
    for (size_t i = 0; i < length; ++i)
    {
        // Without the cast, a platform with signed char would pass byte 0xe9 to %02x as a negative
        // int and print ffffffe9 instead of e9.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // Quotes and backslashes are printable too, so they must be caught before the printable
        // range; otherwise a text such as a"b would end its own quoting early.
        if (c == '"' || c == '\\')
            out += std::string("\\") + char(c);
        else if (c == '\n')
            out += "\\n";
        else if (c >= 0x20 && c < 0x7f)
            out += char(c);
        else
            out += FormatString("\\x%02x", c);
    }
    return out + "\"";
}

std::string Quote(const std::string& text)
{
    return Quote(text.data(), text.size());
}

std::string DescribeNode(const TypeTree& node)
{
    return FormatString("%s (%s) size %d index %d%s version %d flags 0x%x", node.m_Name.c_str(), node.m_Type.c_str(),
                        node.m_ByteSize, node.m_Index, node.m_IsArray != 0 ? " array" : "", node.m_Version,
                        node.m_MetaFlag);
}

void DumpTree(const TypeTree& node, int depth, std::string& out)
{
    out += Indent(depth) + DescribeNode(node) + "\n";
    for (const TypeTree& child : node.m_Children)
        DumpTree(child, depth + 1, out);
}

// The registry's name wins; a class it does not know takes the type name at the root of the file's
// own stored tree, and without a tree the name is a question mark.
std::string ClassName(const SerializedFile& file, const ObjectEntry& entry)
{
    const std::string& registered = GetClassRegistry().ClassIDToName(entry.classID);
    if (!registered.empty())
        return registered;
    auto type = file.GetTypes().find(entry.typeKey);
    if (type != file.GetTypes().end() && type->second.GetStoredTree() != nullptr)
        return type->second.GetStoredTree()->m_Type;
    return "?";
}

bool IsUnsignedTypeName(const std::string& type)
{
    return type.rfind("UInt", 0) == 0 || type.rfind("unsigned", 0) == 0;
}

// Prints each stored field as a line "name (type) value" indented by depth;
// strings and byte arrays on one line.
class FieldPrinter final : public StoredFieldVisitor
{
public:
    // The printer keeps references to the bytes and the output, so both must outlive it. Positions
    // given by the walk are offsets into these bytes.
    FieldPrinter(const std::vector<uint8_t>& bytes, bool swapped, int maximumShown, int baseDepth, std::string& out)
        : m_Bytes(bytes)
        , m_Swapped(swapped)
        , m_MaximumShown(maximumShown)
        , m_BaseDepth(baseDepth)
        , m_Out(out)
    {
    }

    void EnterNode(const TypeTree& node, int depth, int /*position*/) override
    {
        // A string's own node waits for its array, which prints both.
        if (HoldsCharArray(node))
        {
            // The stored text always contains the parentheses, so an empty m_PendingName means
            // that no string is waiting, even when a node has no name.
            m_PendingName = node.m_Name + " (" + node.m_Type + ")";
            return;
        }
        Line(depth, node.m_Name + " (" + node.m_Type + ")");
    }

    bool EnterArray(const TypeTree& node, int depth, int position, int32_t count) override
    {
        const TypeTree& element = node.m_Children.back();
        const bool bytesOnly = element.m_Children.empty() && element.m_ByteSize == 1 && element.m_IsArray == 0;
        // position is where the 32-bit count starts, so the elements begin four bytes later: with
        // position 12 and count 3, they start at byte 16.
        const char* first = reinterpret_cast<const char*>(m_Bytes.data()) + position + 4;
        if (!m_PendingName.empty())
        {
            // The array sits one level below its string, so depth - 1 puts the line where the
            // string belongs. Texts are shown in full, whatever m_MaximumShown is.
            Line(depth - 1, m_PendingName + " " + Quote(first, size_t(count)));
            m_PendingName.clear();
            return false;
        }
        // Long byte arrays show their beginning: with a limit of 1024, a count of 2000 gives 2048
        // hex digits and then three dots.
        if (bytesOnly)
        {
            std::string hex;
            const int shown = std::min(count, m_MaximumShown);
            for (int i = 0; i < shown; ++i)
                hex += FormatString("%02x", uint8_t(first[i]));
            Line(depth, FormatString("%s (%s) [%d] %s%s", node.m_Name.c_str(), node.m_Type.c_str(), count, hex.c_str(),
                                     shown < count ? "..." : ""));
            return false;
        }
        if (count > m_MaximumShown)
        {
            Line(depth,
                 FormatString("%s (%s) [%d] (elements not shown)", node.m_Name.c_str(), node.m_Type.c_str(), count));
            return false;
        }
        Line(depth, FormatString("%s (%s) [%d]", node.m_Name.c_str(), node.m_Type.c_str(), count));
        // The array's size child arrives as an ordinary value one level down; this marks it to be
        // left out.
        m_SkipSizeAt = depth + 1;
        return true;
    }

    void VisitValue(const TypeTree& node, int depth, int position) override
    {
        // The count was shown on the array's line.
        if (depth == m_SkipSizeAt && node.m_Name == "size")
        {
            // Clearing the mark after one hit lets a later field that is also called size, such as
            // one inside an element, be printed.
            m_SkipSizeAt = -1;
            return;
        }
        Line(depth, node.m_Name + " (" + node.m_Type + ") " + FormatValue(node, position));
    }

private:
    // Recognizes a string by shape rather than type name: a single array child holding two
    // children, the second a one-byte char.
    static bool HoldsCharArray(const TypeTree& node)
    {
        if (node.m_Children.size() != 1 || node.m_IsArray != 0)
            return false;
        const TypeTree& array = node.m_Children.front();
        return array.m_IsArray != 0 && array.m_Children.size() == 2 && array.m_Children.back().m_Type == "char" &&
               array.m_Children.back().m_ByteSize == 1;
    }

    void Line(int depth, const std::string& text) { m_Out += Indent(m_BaseDepth + depth) + text + "\n"; }

    // Copying avoids reading through a misaligned pointer, as fields can start at any byte offset,
    // and keeps the swap off the shared bytes.
    template <class T> T ValueAt(int position) const
    {
        T value;
        std::memcpy(&value, m_Bytes.data() + position, sizeof(T));
        if (m_Swapped)
            SwapEndianBytes(value);
        return value;
    }

    std::string FormatValue(const TypeTree& node, int position) const
    {
        const bool isUnsigned = IsUnsignedTypeName(node.m_Type);
        switch (node.m_ByteSize)
        {
        case 0:
            return "";
        case 1:
            if (node.m_Type == "char")
                return Quote(reinterpret_cast<const char*>(m_Bytes.data()) + position, 1);
            if (node.m_Type == "bool")
                return m_Bytes[size_t(position)] == 0 ? "false" : "true";
            // One-byte values are unsigned unless the type is exactly SInt8, while wider integers
            // are signed unless the name says otherwise: 0xff prints as -1 for SInt8 and as 255
            // for another integer name.
            return isUnsigned || node.m_Type != "SInt8" ? std::to_string(ValueAt<uint8_t>(position))
                                                        : std::to_string(ValueAt<int8_t>(position));
        case 2:
            return isUnsigned ? std::to_string(ValueAt<uint16_t>(position))
                              : std::to_string(ValueAt<int16_t>(position));
        case 4:
            if (node.m_Type == "float")
                return FormatString("%.9g", double(ValueAt<float>(position)));
            return isUnsigned ? std::to_string(ValueAt<uint32_t>(position))
                              : std::to_string(ValueAt<int32_t>(position));
        case 8:
            if (node.m_Type == "double")
                return FormatString("%.17g", ValueAt<double>(position));
            return isUnsigned ? std::to_string(ValueAt<uint64_t>(position))
                              : std::to_string(ValueAt<int64_t>(position));
        default:
            break;
        }
        std::string hex = "0x";
        for (int i = 0; i < node.m_ByteSize; ++i)
            hex += FormatString("%02x", m_Bytes[size_t(position + i)]);
        return hex;
    }

    const std::vector<uint8_t>& m_Bytes;
    bool m_Swapped;
    int m_MaximumShown;
    int m_BaseDepth;
    std::string& m_Out;
    std::string m_PendingName;
    int m_SkipSizeAt = -1;
};

bool DumpObject(const SerializedFile& file, int32_t localID, const ObjectEntry& entry,
                const SerializedFileDumpOptions& options, std::string& out)
{
    out += FormatString("object %d (%s):\n", localID, ClassName(file, entry).c_str());
    auto type = file.GetTypes().find(entry.typeKey);
    if (type == file.GetTypes().end() || type->second.GetStoredTree() == nullptr)
    {
        out += FormatString("  error: type key %d has no stored type tree\n", entry.typeKey);
        return false;
    }
    // Summed in 64 bits because two valid 32-bit values can add up to more than an int holds, as
    // 2147483000 + 1000 does.
    const int64_t end = int64_t(entry.byteStart) + entry.byteSize;
    // This must come before the buffer is made, as a negative size cast to size_t would ask for a
    // huge allocation.
    if (entry.byteStart < 0 || entry.byteSize < 0 || end > file.GetHeader().fileSize)
    {
        out += FormatString("  error: bytes %d..%" PRId64 " lie outside the file\n", entry.byteStart, end);
        return false;
    }
    std::vector<uint8_t> bytes(size_t(entry.byteSize));
    CopyFromCache(*file.GetBlockCache(), bytes.data(), entry.byteStart, entry.byteSize);
    FieldPrinter printer(bytes, file.IsSwapped(), options.maximumShownElements, 1, out);
    const StoredFieldWalkResult walk = WalkStoredFields(*type->second.GetStoredTree(), bytes.data(), entry.byteSize,
                                                        entry.byteStart, file.IsSwapped(), printer);
    if (!walk.ok)
    {
        out += "  error: " + walk.error + "\n";
        return false;
    }
    // A mismatch is a note, not a failure: fields ending at 36 in a 40-byte object still count as
    // followed.
    if (walk.endPosition != entry.byteSize)
        out += FormatString("  note: the fields end at byte %d of %d\n", walk.endPosition, entry.byteSize);
    return true;
}
} // namespace

bool DumpSerializedFile(const SerializedFile& file, const std::string& path, const SerializedFileDumpOptions& options,
                        std::string& out)
{
    const SerializedFileHeader& header = file.GetHeader();
    out += "file: " + path + "\n";
    out += FormatString("header: metadata size %d, file size %d, version %d\n", header.metadataSize, header.fileSize,
                        header.version);
    out += FormatString("byte order: %s\n", file.IsSwapped() ? "big-endian" : "little-endian");

    out += FormatString("types: %zu\n", file.GetTypes().size());
    for (const auto& [typeKey, entry] : file.GetTypes())
    {
        out += FormatString("  type %d\n", typeKey);
        if (entry.GetStoredTree() != nullptr)
            DumpTree(*entry.GetStoredTree(), 2, out);
    }

    out += FormatString("objects: %zu\n", file.GetObjects().size());
    for (const auto& [localID, entry] : file.GetObjects())
    {
        out += FormatString("  local id %d: class %d %s, type %d, bytes %d..%" PRId64 " (%d)%s\n", localID,
                            entry.classID, ClassName(file, entry).c_str(), entry.typeKey, entry.byteStart,
                            int64_t(entry.byteStart) + entry.byteSize, entry.byteSize,
                            entry.isDestroyed != 0 ? ", destroyed" : "");
    }

    out += FormatString("external references: %zu\n", file.GetExternalRefCount());
    for (size_t i = 0; i < file.GetExternalRefCount(); ++i)
    {
        const ExternalFileRef& reference = file.GetExternalRef(i);
        const uint32_t* guid = reference.guid.data;
        out += FormatString("  file id %zu: %s type %d guid %08x%08x%08x%08x extra %s\n", i + 1,
                            Quote(reference.pathName).c_str(), reference.type, guid[0], guid[1], guid[2], guid[3],
                            Quote(reference.extraText).c_str());
    }
    out += "trailing text: " + Quote(file.GetTrailingText()) + "\n";

    bool complete = true;
    // DumpObject stands first in the && so that it still runs after an earlier failure; swapped,
    // the first bad object would silence the rest.
    for (const auto& [localID, entry] : file.GetObjects())
        complete = DumpObject(file, localID, entry, options, out) && complete;
    return complete;
}
