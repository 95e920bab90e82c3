#pragma once

#include <functional>
#include <set>
#include <string>
#include <string_view>

class SafeBinaryRead;

// Reads the stored basic value the reader is positioned on and stores it in
// the destination in the wanted type. Answers false, storing nothing, when
// the stored bytes could not be read.
using ValueConverter = bool (*)(void* destination, SafeBinaryRead& reader);

// Stored field names accepted for one wanted field name.
using StoredFieldNames = std::set<std::string, std::less<>>;

// The three process-wide tables that keep older files readable: type
// renames (a stored type name accepted for a wanted one), field renames (a
// stored field name accepted for a wanted one inside fields of a type) and
// value conversions between basic types. They are filled at start-up, before
// any object is read, and only read afterwards. Main thread only.

// True when the tables accept the stored type for the wanted one, or when
// any pointer type is read into a script-typed pointer ("PPtr<$...").
// A rename is one step: renames are not chained.
bool IsAcceptedTypeRename(std::string_view storedType, std::string_view wantedType);

// Duplicates are kept; they change nothing.
void RegisterTypeRename(std::string_view storedType, std::string_view wantedType);
// The rename applies to the fields requested directly inside a field typed
// typeName; for a class, to its own top-level fields.
void RegisterFieldRename(std::string_view typeName, std::string_view storedField, std::string_view wantedField);
// Replaces an earlier converter of the same pair.
void RegisterConversion(std::string_view storedType, std::string_view wantedType, ValueConverter converter);

// The renames every older file needs and the conversions between the basic
// types; runs once however often it is called.
void RegisterDefaultConversions();

// Null when no converter is registered for the pair.
ValueConverter FindConversion(std::string_view storedType, std::string_view wantedType);
// Null when nothing was registered for the pair.
const StoredFieldNames* FindFieldRenames(std::string_view typeName, std::string_view wantedField);
