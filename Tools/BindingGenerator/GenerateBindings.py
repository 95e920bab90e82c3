#!/usr/bin/env python3
"""Generates the script bindings from their table.

Reads Runtime/Export/ScriptBindings.txt (one row per scripting name) and
Runtime/Export/ScriptClasses.txt (the managed classes the rows belong to),
checks them, and writes what the build needs:
  --csharp FILE     the internal-call declarations of KorvaEngine.dll
  --manifest FILE   one line per binding: table, scripting name, body kind
  --cpp-dir DIR     per table, the registration source "<Table>Bindings.gen.cpp"
                    and the declarations of its bodies written by hand
                    "<Table>Bindings.gen.h", included as
                    "Runtime/Export/<Table>Bindings.gen.h"
With --report it prints how many rows of each table have a body.

Any fault in the table stops the build with the file, line and reason.
"""

import argparse
import os
import re
import sys
from collections import OrderedDict

# The binding tables in registration order, with the number of scripting
# names each registers.
TABLES = [
    ("BaseClass", 278),
    ("Animations", 86),
    ("Graphics", 498),
    ("GUI", 5),
    ("GUIUtility", 31),
    ("GizmosEvent", 15),
    ("Math", 26),
    ("Network", 107),
    ("Physics", 281),
    ("TextAsset", 2),
    ("Terrain", 80),
    ("Utils", 18),
]

SHARED_BODIES = ("DoNothing", "ReturnZero")
# Bodies the generator writes from one C++ expression: `self` is the resolved
# engine object of an instance member, each parameter has its managed name
# (bool as bool, string as std::string), and the expression's value becomes
# the result (bool, string and engine object results are converted).
EXPRESSION_BODIES = ("getter", "setter", "forward")
BODY_KINDS = ("none", "custom", "alias") + SHARED_BODIES + EXPRESSION_BODIES
NAME_PATTERN = re.compile(r"^KorvaEngine\.([A-Za-z_][A-Za-z0-9_]*)::(\.ctor|[A-Za-z_][A-Za-z0-9_]*)$")
MANAGED_PATTERN = re.compile(r"^(?:(internal) )?(?:(static) )?(\S+) \((.*)\)$")
NATIVE_PATTERN = re.compile(r"^(.+?) \((.*)\)$")
CLASS_PATTERN = re.compile(r"^(class|sealed class|struct) ([A-Za-z_][A-Za-z0-9_]*)(?: : ([A-Za-z_][A-Za-z0-9_]*))?"
                           r"(?: = ([A-Za-z_][A-Za-z0-9_]*)\*(?: (.+))?)?$")
# Native results that are pointers or integers reach the caller in a
# register; the stub of a binding without a body returns a zero of that kind.
POINTER_NATIVE_TYPES = ("MonoObject*", "MonoString*", "MonoArray*", "void*")


class TableError(Exception):
    pass


VALUE_KINDS = {"bool": "bool", "string": "string", "void": "void"}
PLAIN_TYPES = ("int", "float", "double", "char", "short", "byte", "ushort", "IntPtr")


def native_kind(managed_type):
    """How a managed type crosses: bool, string, void, plain (numbers and records by value),
    array, or object (engine objects and every other reference)."""
    if managed_type in VALUE_KINDS:
        return VALUE_KINDS[managed_type]
    if managed_type.endswith("]"):
        return "array"
    if managed_type in PLAIN_TYPES or managed_type in VALUE_RECORDS:
        return "plain"
    return "object"


# Managed value types that cross by value (their native forms are in ScriptBindingTypes.h
# or in the subsystem that owns them).
VALUE_RECORDS = ("Vector2", "Vector3", "Vector4", "Quaternion", "Color", "Rect", "Matrix4x4", "Ray", "Bounds",
                 "Plane", "Resolution", "Keyframe", "NetworkViewID", "NetworkPlayer", "RaycastHit", "WheelHit",
                 "JointMotor", "JointSpring", "JointLimits", "SoftJointLimit", "JointDrive", "WheelFrictionCurve",
                 "LayerMask")


def split_parameters(text):
    """Splits "int a, float[,] b" at the commas outside brackets."""
    parameters = []
    depth = 0
    current = ""
    for character in text:
        if character == "[":
            depth += 1
        elif character == "]":
            depth -= 1
        if character == "," and depth == 0:
            parameters.append(current.strip())
            current = ""
        else:
            current += character
    if current.strip():
        parameters.append(current.strip())
    return parameters


class Parameter:
    def __init__(self, text, where):
        words = text.split()
        self.modifier = ""
        if words and words[0] in ("ref", "out"):
            self.modifier = words.pop(0)
        if len(words) != 2:
            raise TableError(f"{where}: parameter '{text}' is not 'type name'")
        self.type, self.name = words

    def csharp(self):
        prefix = self.modifier + " " if self.modifier else ""
        return f"{prefix}{self.type} {self.name}"


class Row:
    def __init__(self, line, where):
        # The body, last, may hold a C++ expression with any characters.
        columns = [column.strip() for column in line.split(" | ", 4)]
        if len(columns) != 5:
            raise TableError(f"{where}: expected 5 columns, found {len(columns)}")
        self.where = where
        self.table, self.name, managed, native, body = columns

        match = NAME_PATTERN.match(self.name)
        if not match:
            raise TableError(f"{where}: '{self.name}' is not a scripting name KorvaEngine.Class::Member")
        self.class_name, self.member = match.groups()

        match = MANAGED_PATTERN.match(managed)
        if not match:
            raise TableError(f"{where}: managed signature '{managed}' is not '[internal] [static] result (parameters)'")
        visibility, static, self.result, parameters = match.groups()
        self.managed_signature = managed
        self.internal = visibility is not None
        self.static = static is not None
        self.parameters = [Parameter(text, where) for text in split_parameters(parameters)]

        match = NATIVE_PATTERN.match(native)
        if not match:
            raise TableError(f"{where}: native signature '{native}' is not 'result (parameters)'")
        self.native_signature = native
        self.native_result = match.group(1)
        self.native_parameters = split_parameters(match.group(2))
        expected = len(self.parameters) + (0 if self.static else 1)
        if len(self.native_parameters) != expected:
            raise TableError(
                f"{where}: the native signature has {len(self.native_parameters)} parameters, the managed one "
                f"needs {expected}")

        words = body.split()
        if not words or words[0] not in BODY_KINDS:
            raise TableError(f"{where}: body '{body}' is none of {', '.join(BODY_KINDS)}")
        self.body = words[0]
        self.alias_of = None
        self.alias_target = None
        self.expression = None
        if self.body in EXPRESSION_BODIES:
            self.expression = body[len(self.body):].strip()
            if not self.expression:
                raise TableError(f"{where}: a {self.body} body needs its C++ expression")
            for parameter in self.parameters:
                if parameter.modifier == "" and native_kind(parameter.type) == "object":
                    raise TableError(f"{where}: a {self.body} body takes no engine-object argument; write it by hand")
        elif self.body == "alias":
            if len(words) != 2:
                raise TableError(f"{where}: 'alias' names one scripting name")
            self.alias_of = words[1]
        elif len(words) != 1:
            raise TableError(f"{where}: body '{body}' takes no argument")

        if self.member == ".ctor" and (self.static or self.result != "void"):
            raise TableError(f"{where}: a constructor is an instance member returning void")
        if self.is_getter() and self.parameters:
            raise TableError(f"{where}: a property getter takes no parameter")
        if self.is_setter() and (len(self.parameters) != 1 or self.result != "void"):
            raise TableError(f"{where}: a property setter takes one value and returns void")

    def is_getter(self):
        return self.member.startswith("get_")

    def is_setter(self):
        return self.member.startswith("set_")

    def property_name(self):
        return self.member[4:]

    def has_body(self):
        return self.body != "none" and not (self.body == "alias" and not self.alias_target.has_body())

    def function_name(self):
        """The C++ name of the row's own native function."""
        member = "ctor" if self.member == ".ctor" else self.member
        return f"{self.class_name}_{member}"


def read_lines(path):
    with open(path, encoding="utf-8") as file:
        for number, line in enumerate(file, start=1):
            line = line.rstrip("\n")
            if line.strip() and not line.lstrip().startswith("#"):
                yield number, line


class ManagedClass:
    """A line of the class list: the managed declaration and, for generated bodies, the engine
    type `self` has (the class's own name unless the line gives one) and, for static members,
    the expression that yields it."""

    def __init__(self, kind, name, base, native_type, provider):
        self.kind = kind
        self.name = name
        self.base = base
        self.native_type = native_type or name
        self.provider = provider


def read_classes(path):
    classes = OrderedDict()
    for number, line in read_lines(path):
        where = f"{path}:{number}"
        match = CLASS_PATTERN.match(line.strip())
        if not match:
            raise TableError(f"{where}: '{line}' is not 'kind Name [: Base] [= EngineType* [expression]]'")
        kind, name, base, native_type, provider = match.groups()
        if name in classes:
            raise TableError(f"{where}: class {name} is listed twice")
        classes[name] = ManagedClass(kind, name, base, native_type, provider)
    return classes


def read_rows(path, classes):
    rows = []
    table_names = [name for name, _ in TABLES]
    seen = {}
    for number, line in read_lines(path):
        row = Row(line, f"{path}:{number}")
        if row.table not in table_names:
            raise TableError(f"{row.where}: unknown binding table '{row.table}'")
        if row.class_name not in classes:
            raise TableError(f"{row.where}: class {row.class_name} is not in the class list")
        row.owner = classes[row.class_name]
        if row.body in EXPRESSION_BODIES and row.static and row.owner.provider is None and "self" in \
                re.findall(r"[A-Za-z_][A-Za-z0-9_]*", row.expression):
            raise TableError(f"{row.where}: static members of {row.class_name} have no self (the class list "
                             f"names no expression for it)")
        if row.name in seen:
            raise TableError(f"{row.where}: {row.name} is already registered at line {seen[row.name]}")
        seen[row.name] = number
        rows.append(row)

    by_name = {row.name: row for row in rows}
    for row in rows:
        if row.alias_of is None:
            continue
        target = by_name.get(row.alias_of)
        if target is None or target.alias_of is not None:
            raise TableError(f"{row.where}: alias target {row.alias_of} is no row with a function of its own")
        row.alias_target = target
        # Another table's generated bodies are private to its source; what it
        # writes by hand is declared in its header.
        if target.table != row.table and target.body in EXPRESSION_BODIES:
            raise TableError(f"{row.where}: alias target {row.alias_of} is a generated body of table "
                             f"{target.table}; an alias from another table needs a custom one")
        if target.native_signature != row.native_signature and \
                strip_names(target.native_signature) != strip_names(row.native_signature):
            raise TableError(f"{row.where}: alias target {row.alias_of} has another native signature")

    for table, expected in TABLES:
        count = sum(1 for row in rows if row.table == table)
        if count != expected:
            raise TableError(f"{path}: table {table} has {count} rows, the script API has {expected}")
    # Registration walks the tables in order and each table's rows in file order.
    order = {name: index for index, name in enumerate(table_names)}
    return sorted(rows, key=lambda row: order[row.table])


def strip_names(native_signature):
    match = NATIVE_PATTERN.match(native_signature)
    types = [parameter.rsplit(" ", 1)[0] for parameter in split_parameters(match.group(2))]
    return match.group(1), types


def check_properties(rows):
    """A getter and a setter of one property must agree on its type and on static."""
    properties = {}
    for row in rows:
        if not (row.is_getter() or row.is_setter()):
            continue
        key = (row.class_name, row.property_name())
        value_type = row.result if row.is_getter() else row.parameters[0].type
        if row.internal:
            raise TableError(f"{row.where}: property accessors are public")
        other = properties.get(key)
        if other is not None and (other[0] != value_type or other[1] != row.static):
            raise TableError(f"{row.where}: the accessors of {key[0]}.{key[1]} disagree on type or static")
        properties[key] = (value_type, row.static)


# ---------------------------------------------------------------------------
# C# declarations

INTERNAL_CALL = "[MethodImpl(MethodImplOptions.InternalCall)]"


def csharp_members(class_name, rows):
    lines = []
    emitted_properties = set()
    for row in rows:
        if row.is_getter() or row.is_setter():
            name = row.property_name()
            if name in emitted_properties:
                continue
            emitted_properties.add(name)
            accessors = [other for other in rows if
                         (other.is_getter() or other.is_setter()) and other.property_name() == name]
            value_type = row.result if row.is_getter() else row.parameters[0].type
            static = "static " if row.static else ""
            lines.append(f"public {static}extern {value_type} {name}")
            lines.append("{")
            for accessor in sorted(accessors, key=lambda other: other.is_setter()):
                lines.append(f"    {INTERNAL_CALL}")
                lines.append("    get;" if accessor.is_getter() else "    set;")
            lines.append("}")
            continue
        visibility = "internal" if row.internal else "public"
        parameters = ", ".join(parameter.csharp() for parameter in row.parameters)
        lines.append(INTERNAL_CALL)
        if row.member == ".ctor":
            lines.append(f"{visibility} extern {class_name}({parameters});")
        else:
            static = "static " if row.static else ""
            lines.append(f"{visibility} {static}extern {row.result} {row.member}({parameters});")
    return lines


def write_csharp(path, rows, classes):
    out = [
        "// Generated by Tools/BindingGenerator/GenerateBindings.py from Runtime/Export/ScriptBindings.txt",
        "// and Runtime/Export/ScriptClasses.txt; edit those instead.",
        "using System;",
        "using System.Collections;",
        "using System.Runtime.CompilerServices;",
        "",
        "namespace KorvaEngine",
        "{",
    ]
    by_class = OrderedDict((name, []) for name in classes)
    for row in rows:
        by_class[row.class_name].append(row)
    first = True
    for name, managed_class in classes.items():
        if not first:
            out.append("")
        first = False
        keyword = "struct" if managed_class.kind == "struct" else "class"
        modifiers = "sealed " if managed_class.kind == "sealed class" else ""
        inheritance = f" : {managed_class.base}" if managed_class.base else ""
        out.append(f"    public {modifiers}partial {keyword} {name}{inheritance}")
        out.append("    {")
        out.extend(("        " + line) if line else "" for line in csharp_members(name, by_class[name]))
        out.append("    }")
    out.append("}")
    write_if_changed(path, "\n".join(out) + "\n")


# ---------------------------------------------------------------------------
# C++ registration

GENERATED_NOTE = ("// Generated by Tools/BindingGenerator/GenerateBindings.py from Runtime/Export/ScriptBindings.txt;\n"
                  "// edit that instead.\n")


def stub_result(native_result):
    """What the stub of a binding without a body returns: a zero in the register the real result
    would use. Records come back through memory the caller owns and are left alone: the pending
    exception discards them."""
    if native_result in POINTER_NATIVE_TYPES:
        return "void*"
    if native_result in ("float", "double"):
        return native_result
    if native_result in ("int", "ScriptingBool", "uint16_t", "int16_t", "uint8_t"):
        return "int"
    return "void"


def expression_body(row):
    """The C++ function a getter, setter or forward row generates."""
    parameters = []
    prologue = []
    native_parameters = list(row.native_parameters)
    on_missing_self = "        return {};" if row.result != "void" else "        return;"
    self_type = row.owner.native_type
    if not row.static:
        native_parameters.pop(0)
        parameters.append("MonoObject* selfWrapper")
        prologue.append(f"    {self_type}* self = GetWrappedObjectChecked<{self_type}>(selfWrapper);")
        prologue += ["    if (self == nullptr)", on_missing_self]
    elif row.owner.provider is not None:
        # A static class whose members read one engine object (a global manager): without it
        # (no game data loaded) the binding answers a default.
        prologue.append(f"    {self_type}* self = {row.owner.provider};")
        prologue += ["    if (self == nullptr)", on_missing_self]
    # Arguments are converted before `self` is resolved, as the bodies written by hand do.
    conversions = []
    for managed, native in zip(row.parameters, native_parameters):
        native_type = native.rsplit(" ", 1)[0]
        kind = native_kind(managed.type)
        if managed.modifier == "" and kind == "bool":
            parameters.append(f"{native_type} {managed.name}Argument")
            conversions.append(f"    const bool {managed.name} = {managed.name}Argument != 0;")
        elif managed.modifier == "" and kind == "string":
            parameters.append(f"{native_type} {managed.name}Argument")
            conversions.append(f"    const std::string {managed.name} = ManagedStringToString({managed.name}Argument);")
        else:
            # Generated bodies may leave a parameter unread.
            parameters.append(f"[[maybe_unused]] {native_type} {managed.name}")
    prologue = conversions + prologue
    result_kind = native_kind(row.result)
    if result_kind == "void":
        statement = f"    {row.expression};"
    elif result_kind == "bool":
        statement = f"    return ToScriptingBool({row.expression});"
    elif result_kind == "string":
        statement = f"    return ToScriptingString({row.expression});"
    elif result_kind == "object":
        statement = f"    return GetOrCreateManagedWrapper({row.expression});"
    elif result_kind == "array":
        raise TableError(f"{row.where}: a {row.body} body returns no array; write it by hand")
    else:
        statement = f"    return {row.expression};"
    lines = [f"// {row.name}", f"{row.native_result} {row.function_name()}({', '.join(parameters)})", "{"]
    lines += prologue + [statement, "}", ""]
    return lines


def native_function(row):
    """The C++ expression of the function a row registers."""
    if row.body == "alias":
        if row.has_body():
            return native_function(row.alias_target)
        return f"&{row.function_name()}_NotImplemented"
    if row.body == "custom":
        return f"&ScriptBindings::{row.function_name()}"
    if row.body == "DoNothing":
        return "&DoNothingBinding"
    if row.body == "ReturnZero":
        return "&ReturnZeroBinding"
    if row.body in EXPRESSION_BODIES:
        return f"&{row.function_name()}"
    return f"&{row.function_name()}_NotImplemented"


def write_cpp(directory, rows):
    for table, _ in TABLES:
        table_rows = [row for row in rows if row.table == table]
        custom = [row for row in table_rows if row.body == "custom"]
        header = [
            "#pragma once", "", GENERATED_NOTE.rstrip("\n"), "",
            f"// The bodies of the {table} bindings that are written by hand, in Runtime/Export/{table}Bindings.cpp.",
            "", '#include "Runtime/Export/ScriptBindingTypes.h"', "", "namespace ScriptBindings", "{",
        ]
        for row in custom:
            header.append(f"// {row.name}")
            header.append(f"{row.native_result} {row.function_name()}({', '.join(row.native_parameters)});")
        header.append("} // namespace ScriptBindings")
        write_if_changed(os.path.join(directory, f"{table}Bindings.gen.h"), "\n".join(header) + "\n")

        generated = [row for row in table_rows if row.body in EXPRESSION_BODIES]
        source = [GENERATED_NOTE.rstrip("\n"), "", f'#include "Runtime/Export/{table}Bindings.gen.h"', ""]
        if generated:
            # The engine headers and helpers the expressions use.
            source.append(f'#include "Runtime/Export/{table}Bindings.h"')
        for other in sorted({row.alias_target.table for row in table_rows
                             if row.alias_target is not None and row.alias_target.table != table}):
            source.append(f'#include "Runtime/Export/{other}Bindings.gen.h"')
        source += ['#include "Runtime/Export/ScriptBindingFrame.h"', '#include "Runtime/Mono/ManagedStrings.h"',
                   '#include "Runtime/Mono/ScriptBindingRegistry.h"', "", "#include <string>", "", "namespace", "{"]
        for row in generated:
            source += expression_body(row)
        missing = [row for row in table_rows if not row.has_body()]
        if missing:
            source.append("// Bindings without a body yet: each raises System.NotImplementedException.")
        for row in missing:
            result = stub_result(row.native_result)
            source.append(f"{result} {row.function_name()}_NotImplemented()")
            source.append("{")
            source.append(f'    return NotImplementedBinding<{result}>("{row.name}");')
            source.append("}")
            source.append("")
        source.append("const ScriptBinding kBindings[] = {")
        for row in table_rows:
            source.append(f'    {{"{row.name}", ToBindingFunction({native_function(row)})}},')
        source.append("};")
        source.append("")
        source.append(f"void Register{table}Bindings()")
        source.append("{")
        source.append("    RegisterScriptBindings(kBindings);")
        source.append("}")
        source.append("")
        source.append(f"const ScriptBindingRegistration s_Registration(k{table}Bindings, &Register{table}Bindings);")
        source.append("} // namespace")
        write_if_changed(os.path.join(directory, f"{table}Bindings.gen.cpp"), "\n".join(source) + "\n")


# ---------------------------------------------------------------------------
# Manifest and report

def write_manifest(path, rows):
    lines = ["\t".join((row.table, row.name, row.body if row.has_body() else "none")) for row in rows]
    write_if_changed(path, "\n".join(lines) + "\n")


def print_report(rows):
    total_with_body = 0
    print(f"{'table':<12} {'with body':>9} {'rows':>5}")
    for table, expected in TABLES:
        with_body = sum(1 for row in rows if row.table == table and row.has_body())
        total_with_body += with_body
        print(f"{table:<12} {with_body:>9} {expected:>5}")
    print(f"{'all':<12} {total_with_body:>9} {len(rows):>5}")


def write_if_changed(path, text):
    """Keeps the file's time stamp when nothing changed, so dependants do not rebuild."""
    if os.path.exists(path):
        with open(path, encoding="utf-8") as file:
            if file.read() == text:
                return
    directory = os.path.dirname(path)
    if directory:
        os.makedirs(directory, exist_ok=True)
    with open(path, "w", encoding="utf-8") as file:
        file.write(text)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    root = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
    parser.add_argument("--table", default=os.path.join(root, "Runtime", "Export", "ScriptBindings.txt"))
    parser.add_argument("--classes", default=os.path.join(root, "Runtime", "Export", "ScriptClasses.txt"))
    parser.add_argument("--csharp")
    parser.add_argument("--manifest")
    parser.add_argument("--cpp-dir")
    parser.add_argument("--report", action="store_true")
    arguments = parser.parse_args()

    try:
        classes = read_classes(arguments.classes)
        rows = read_rows(arguments.table, classes)
        check_properties(rows)
    except TableError as error:
        print(f"error: {error}", file=sys.stderr)
        return 1

    if arguments.csharp:
        write_csharp(arguments.csharp, rows, classes)
    if arguments.manifest:
        write_manifest(arguments.manifest, rows)
    if arguments.cpp_dir:
        write_cpp(arguments.cpp_dir, rows)
    if arguments.report:
        print_report(rows)
    return 0


if __name__ == "__main__":
    sys.exit(main())
