"""The binding generator refuses a faulty table with the reason, and accepts the repository's."""

import os
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", ".."))
GENERATOR = os.path.join(ROOT, "Tools", "BindingGenerator", "GenerateBindings.py")
TABLE = os.path.join(ROOT, "Runtime", "Export", "ScriptBindings.txt")
CLASSES = os.path.join(ROOT, "Runtime", "Export", "ScriptClasses.txt")


def read(path):
    with open(path, encoding="utf-8") as file:
        return file.read()


def replace_row(name, new_row):
    """Replaces the row of a scripting name by new_row (None drops it)."""
    def mutate(table, classes):
        lines = []
        for line in table.split("\n"):
            if f" | {name} | " in line:
                if new_row is not None:
                    lines.append(new_row)
            else:
                lines.append(line)
        return "\n".join(lines), classes
    return mutate


def drop_class(name):
    def mutate(table, classes):
        kept = [line for line in classes.split("\n") if not line.endswith(f" {name} : Component")]
        return table, "\n".join(kept)
    return mutate


CASES = [
    ("a missing row changes its table's count",
     replace_row("KorvaEngine.Time::get_frameCount", None),
     "table BaseClass has 277 rows, the script API has 278"),
    ("a name registered twice",
     replace_row("KorvaEngine.Time::get_frameCount",
                 "BaseClass | KorvaEngine.Time::get_time | static int () | int () | none"),
     "KorvaEngine.Time::get_time is already registered"),
    ("a native signature without the wrapper of an instance member",
     replace_row("KorvaEngine.Transform::GetChild",
                 "BaseClass | KorvaEngine.Transform::GetChild | Transform (int index) | MonoObject* (int index) | none"),
     "the native signature has 1 parameters, the managed one needs 2"),
    ("an alias of a name that is not in the table",
     replace_row("KorvaEngine.Application::DontDestroyOnLoad",
                 "BaseClass | KorvaEngine.Application::DontDestroyOnLoad | static void (Object target) | "
                 "void (MonoObject* target) | alias KorvaEngine.Object::Vanished"),
     "alias target KorvaEngine.Object::Vanished is no row"),
    ("an alias of another table's generated body",
     replace_row("KorvaEngine.SystemInfo::get_supportsRenderTextures",
                 "BaseClass | KorvaEngine.SystemInfo::get_supportsRenderTextures | static bool () | "
                 "ScriptingBool () | getter true"),
     "alias target KorvaEngine.SystemInfo::get_supportsRenderTextures is a generated body of table BaseClass"),
    ("accessors of one property with different types",
     replace_row("KorvaEngine.Time::set_timeScale",
                 "BaseClass | KorvaEngine.Time::set_timeScale | static void (int value) | void (int value) | none"),
     "the accessors of Time.timeScale disagree"),
    ("an unknown body kind",
     replace_row("KorvaEngine.Time::get_frameCount",
                 "BaseClass | KorvaEngine.Time::get_frameCount | static int () | int () | forwarded"),
     "body 'forwarded' is none of"),
    ("a row of a class that is not listed",
     drop_class("Transform"),
     "class Transform is not in the class list"),
]


class GenerateBindingsTests(unittest.TestCase):
    def run_generator(self, table, classes, *arguments):
        with tempfile.TemporaryDirectory() as folder:
            table_path = os.path.join(folder, "ScriptBindings.txt")
            classes_path = os.path.join(folder, "ScriptClasses.txt")
            with open(table_path, "w", encoding="utf-8") as file:
                file.write(table)
            with open(classes_path, "w", encoding="utf-8") as file:
                file.write(classes)
            return subprocess.run(
                [sys.executable, GENERATOR, "--table", table_path, "--classes", classes_path, *arguments],
                capture_output=True, text=True, check=False)

    def test_faulty_tables_are_refused_with_the_reason(self):
        for description, mutate, message in CASES:
            with self.subTest(description):
                table, classes = mutate(read(TABLE), read(CLASSES))
                result = self.run_generator(table, classes, "--report")
                self.assertNotEqual(result.returncode, 0)
                self.assertIn(message, result.stderr)
                self.assertEqual(result.stdout, "")

    def test_repository_table_reports_every_row(self):
        result = self.run_generator(read(TABLE), read(CLASSES), "--report")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertRegex(result.stdout.splitlines()[-1], r"^all +\d+ +1427$")


if __name__ == "__main__":
    unittest.main()
