/*
 * Builds objects stored in layouts that may differ from Sample's current one, for reading back
 * through a stored type tree. Each field helper pairs a tree node with a routine that writes the
 * matching bytes; Store runs those routines in field order into one buffer and gathers the nodes
 * under one root. Node and bytes must agree in size, count and padding, because the bytes carry no
 * description of their own. Describe turns a Sample into one line of text for comparison.
 */
#pragma once

#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/TransferFunctions/SerializeMath.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Runtime/Serialize/SafeBinaryRead/StoredLayout.h"

#include <functional>
#include <string>
#include <vector>

// The current layout of a small class; every field starts from a value a
// read would never produce.
struct Sample
{
    static constexpr const char* kClassName = "Sample";
    int32_t m_Count = -1;
    float m_Speed = -1.0f;
    std::string m_Name = "reset";
    std::vector<int32_t> m_List{9, 9};
    Vector3f m_Position{-1.0f, -1.0f, -1.0f};

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Count, "m_Count");
        transfer.Transfer(m_Speed, "m_Speed");
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(m_List, "m_List");
        transfer.Transfer(m_Position, "m_Position");
    }

    // An untouched Sample gives "-1 -1 reset [9,9] (-1,-1,-1)", so a field that a read left alone
    // stands out in the text.
    std::string Describe() const
    {
        std::string list;
        for (int32_t value : m_List)
            list += (list.empty() ? "" : ",") + std::to_string(value);
        return FormatString("%d %g %s [%s] (%g,%g,%g)", m_Count, m_Speed, m_Name.c_str(), list.c_str(), m_Position.x,
                            m_Position.y, m_Position.z);
    }
};

// One stored field: its node and how its bytes are written.
struct StoredField
{
    TypeTree tree;
    std::function<void(StoredBytes&)> write;
};

// The type name is the caller's choice but the width is fixed, so type must name a 4-byte integer.
inline StoredField Int(const char* type, const char* name, int32_t value)
{
    return {Leaf(type, name, 4), [value](StoredBytes& b) { b.Put(value); }};
}
// Writes 2 bytes with no padding and no align flag, so the next field starts right behind them.
inline StoredField Short(const char* type, const char* name, int16_t value)
{
    return {Leaf(type, name, 2), [value](StoredBytes& b) { b.Put(value); }};
}
inline StoredField Float(const char* name, float value)
{
    return {Leaf("float", name, 4), [value](StoredBytes& b) { b.Put(value); }};
}
inline StoredField Double(const char* name, double value)
{
    return {Leaf("double", name, 8), [value](StoredBytes& b) { b.Put(value); }};
}
// The routine holds its own copy of the text and can run after the caller's string is gone.
inline StoredField String(const char* name, std::string text)
{
    return {StringField(name), [text](StoredBytes& b) { b.String(text); }};
}
inline StoredField IntList(const char* name, std::vector<int32_t> values)
{
    return {ArrayField("vector", name, Leaf("SInt32", "data", 4)), [values](StoredBytes& b)
            {
                b.Put(int32_t(values.size()));
                for (int32_t value : values)
                    b.Put(value);
            }};
}
inline StoredField ByteList(const char* type, const char* name, std::vector<int8_t> values)
{
    return {ArrayField("vector", name, Leaf(type, "data", 1), kFieldFlagAlignAfter), [values](StoredBytes& b)
            {
                b.Put(int32_t(values.size()));
                for (int8_t value : values)
                    b.Put(value);
                // Matches the align flag on the array node: at the start of an object, three
                // values take 4 + 3 = 7 bytes and one zero byte brings them to 8.
                b.Align();
            }};
}
inline StoredField FloatList(const char* name, std::vector<float> values)
{
    return {ArrayField("vector", name, Leaf("float", "data", 4)), [values](StoredBytes& b)
            {
                b.Put(int32_t(values.size()));
                for (float value : values)
                    b.Put(value);
            }};
}
// Each string is padded on its own: {"a", "bcdef"} at the start of an object takes 4 + 8 + 12 = 24
// bytes.
inline StoredField StringList(const char* name, std::vector<std::string> values)
{
    return {ArrayField("vector", name, StringField("data")), [values](StoredBytes& b)
            {
                b.Put(int32_t(values.size()));
                for (const std::string& value : values)
                    b.String(value);
            }};
}
inline StoredField Position(const char* type, float x, float y, float z)
{
    return {Record(type, "m_Position", {Leaf("float", "x", 4), Leaf("float", "y", 4), Leaf("float", "z", 4)}),
            [=](StoredBytes& b) { b.Put(x).Put(y).Put(z); }};
}
// Keeps the type and child names of a float position and changes only the widths, 24 bytes instead
// of 12.
inline StoredField DoublePosition(double x, double y, double z)
{
    return {Record("Vector3f", "m_Position", {Leaf("double", "x", 8), Leaf("double", "y", 8), Leaf("double", "z", 8)}),
            [=](StoredBytes& b) { b.Put(x).Put(y).Put(z); }};
}
inline StoredField FlatPosition(float x, float y)
{
    return {Record("Vector2f", "m_Position", {Leaf("float", "x", 4), Leaf("float", "y", 4)}),
            [=](StoredBytes& b) { b.Put(x).Put(y); }};
}

struct StoredObject
{
    TypeTree tree;
    Bytes bytes;
};

// Fields share one buffer, so padding counts from the start of the object, not of the field. A
// swapped object has to be read with the options for swapped bytes.
inline StoredObject Store(const char* rootType, const std::vector<StoredField>& fields, bool swapped)
{
    std::vector<TypeTree> children;
    StoredBytes bytes(swapped);
    for (const StoredField& field : fields)
    {
        children.push_back(field.tree);
        field.write(bytes);
    }
    return {Record(rootType, "Base", children), bytes.Get()};
}
