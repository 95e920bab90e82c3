"""Every tool answers -h and --help with its usage and exit 0, an unknown option or
missing arguments with its usage on standard error and exit 2 (a network service
started without arguments serves on its default port instead), and names itself in
what it prints, never the folder it was built in. scripts/install-deps run by a user
who is not root goes through sudo, or without sudo says what to run and ends with 1.
scripts/check-test-braces finds exactly the unbraced expectations g++ refuses.

    ToolCommandLineTests.py TOOL...   (the built tools; the scripts are found in the tree)
"""

import importlib.machinery
import importlib.util
import os
import select
import signal
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", ".."))
BUILT_TOOLS = sys.argv[1:]
sys.argv[1:] = []

# Scripts that take options; their arguments never reach a build.
SCRIPTS = [
    os.path.join(ROOT, "scripts", "measure-startup"),
    os.path.join(ROOT, "scripts", "measure-ratio"),
    os.path.join(ROOT, "scripts", "check-folder-cycles"),
    os.path.join(ROOT, "scripts", "check-class-declarations"),
    os.path.join(ROOT, "scripts", "check-test-braces"),
    os.path.join(ROOT, "scripts", "format"),
    os.path.join(ROOT, "scripts", "install-deps"),
]

# Tools that end with 2 when started without arguments (the scripts have
# meaningful defaults).
NEEDS_ARGUMENTS = {"serdump", "shaderdump", "korva-webarchive", "korva-resources-builder", "korva-sample-builder"}
# Network services, which without arguments listen on every interface at their
# default port until SIGTERM.
SERVICES = {"korva-facilitator": 50001, "korva-connection-tester": 10735, "korva-proxy": 10736,
            "korva-master-server": 23456}


def run(tool, *arguments, folder):
    return subprocess.run([tool, *arguments], cwd=folder, capture_output=True, text=True, timeout=60,
                          stdin=subprocess.DEVNULL)


class ToolCommandLineTests(unittest.TestCase):
    def tools(self):
        return BUILT_TOOLS + SCRIPTS

    def assert_names_no_build_folder(self, tool, text):
        self.assertNotIn(os.path.dirname(tool), text)
        self.assertNotIn(os.path.dirname(os.path.abspath(__file__)), text)

    def test_help_prints_the_usage_and_ends_with_0(self):
        for tool in self.tools():
            for option in ("-h", "--help"):
                with self.subTest(tool=os.path.basename(tool), option=option), tempfile.TemporaryDirectory() as folder:
                    result = run(tool, option, folder=folder)
                    self.assertEqual(result.returncode, 0, result.stderr)
                    self.assertTrue(result.stdout.startswith("usage: "), result.stdout)
                    self.assertIn(os.path.basename(tool), result.stdout.splitlines()[0])
                    self.assert_names_no_build_folder(tool, result.stdout + result.stderr)
                    # Help is no file name: nothing is written.
                    self.assertEqual(os.listdir(folder), [])

    def test_help_wins_over_other_arguments(self):
        for tool in BUILT_TOOLS:
            with self.subTest(tool=os.path.basename(tool)), tempfile.TemporaryDirectory() as folder:
                result = run(tool, "out", "--help", folder=folder)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertTrue(result.stdout.startswith("usage: "))
                self.assertEqual(os.listdir(folder), [])

    def test_an_unknown_option_prints_the_usage_and_ends_with_2(self):
        for tool in self.tools():
            for arguments in (["--no-such-option"], ["-q"], ["file", "--no-such-option"]):
                with self.subTest(tool=os.path.basename(tool), arguments=arguments), \
                        tempfile.TemporaryDirectory() as folder:
                    result = run(tool, *arguments, folder=folder)
                    self.assertEqual(result.returncode, 2, result.stdout + result.stderr)
                    self.assertIn("usage: ", result.stderr)
                    self.assertEqual(result.stdout, "")
                    self.assert_names_no_build_folder(tool, result.stderr)
                    self.assertEqual(os.listdir(folder), [])

    def test_missing_arguments_print_the_usage_and_end_with_2(self):
        for tool in BUILT_TOOLS:
            if os.path.basename(tool) in SERVICES:
                continue
            with self.subTest(tool=os.path.basename(tool)), tempfile.TemporaryDirectory() as folder:
                self.assertIn(os.path.basename(tool), NEEDS_ARGUMENTS)
                result = run(tool, folder=folder)
                self.assertEqual(result.returncode, 2)
                self.assertTrue(result.stderr.startswith("usage: " + os.path.basename(tool)), result.stderr)
                self.assert_names_no_build_folder(tool, result.stderr)

    def test_a_service_without_arguments_serves_on_its_default_port(self):
        services = [tool for tool in BUILT_TOOLS if os.path.basename(tool) in SERVICES]
        self.assertEqual(len(services), len(SERVICES))
        for tool in services:
            name = os.path.basename(tool)
            with self.subTest(tool=name), tempfile.TemporaryDirectory() as folder:
                port = SERVICES[name]
                process = subprocess.Popen([tool], cwd=folder, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                           stdin=subprocess.DEVNULL, text=True)
                try:
                    ready, _, _ = select.select([process.stdout, process.stderr], [], [], 60)
                    self.assertTrue(ready, "no word from the service within a minute")
                    if process.stdout in ready:
                        line = process.stdout.readline()
                        self.assertTrue(line.startswith(name + ": listening on "), line)
                        self.assertTrue(line.rstrip().endswith(":%d" % port), line)
                        process.send_signal(signal.SIGTERM)
                        self.assertEqual(process.wait(timeout=60), 0)
                    else:
                        # Another program holds the port (a second test run,
                        # say): the service says so and ends with 1.
                        self.assertEqual(process.wait(timeout=60), 1)
                        self.assertIn("cannot listen on port %d" % port, process.stderr.read())
                    self.assertEqual(os.listdir(folder), [])
                finally:
                    if process.poll() is None:
                        process.kill()
                        process.wait()
                    process.stdout.close()
                    process.stderr.close()


class InstallDepsWithoutRootTests(unittest.TestCase):
    """scripts/install-deps on a machine where every package is missing, as a user
    who is not root: the commands it calls are stand-ins that record their calls."""

    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.bin = os.path.join(self.folder.name, "bin")
        self.calls = os.path.join(self.folder.name, "calls")
        os.mkdir(self.bin)
        for name in ("bash", "grep"):
            os.symlink(subprocess.run(["bash", "-c", "command -v " + name], capture_output=True, text=True,
                                      check=True).stdout.strip(), os.path.join(self.bin, name))
        self.stub("id", 'echo 1000')
        self.stub("dpkg-query", 'exit 1')
        self.stub("apt-get", 'echo "apt-get $*" >> "{calls}"')

    def tearDown(self):
        self.folder.cleanup()

    def stub(self, name, body):
        path = os.path.join(self.bin, name)
        with open(path, "w", encoding="utf-8") as file:
            file.write("#!" + os.path.join(self.bin, "bash") + "\n" + body.format(calls=self.calls) + "\n")
        os.chmod(path, 0o755)

    def run_install_deps(self):
        return subprocess.run([os.path.join(self.bin, "bash"), os.path.join(ROOT, "scripts", "install-deps")],
                              env={"PATH": self.bin}, capture_output=True, text=True, timeout=60,
                              stdin=subprocess.DEVNULL)

    def recorded_calls(self):
        if not os.path.exists(self.calls):
            return []
        with open(self.calls, encoding="utf-8") as file:
            return file.read().splitlines()

    def test_without_sudo_it_names_the_packages_and_the_command_and_ends_with_1(self):
        result = self.run_install_deps()
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn("libsdl2-dev", result.stderr)
        self.assertIn("apt-get install -y -qq --no-install-recommends build-essential", result.stderr)
        self.assertEqual(self.recorded_calls(), [])

    def test_with_sudo_it_installs_through_sudo(self):
        self.stub("sudo", 'echo "sudo $*" >> "{calls}"')
        result = self.run_install_deps()
        self.assertEqual(result.returncode, 0, result.stderr)
        calls = self.recorded_calls()
        self.assertEqual(len(calls), 2, calls)
        self.assertEqual(calls[0], "sudo apt-get update -qq")
        self.assertTrue(calls[1].startswith("sudo apt-get install -y -qq --no-install-recommends build-essential"))
        self.assertIn(" libsdl2-dev ", calls[1])


class TestBracesCheckTests(unittest.TestCase):
    """The lines scripts/check-test-braces reports in small sources: only an
    expectation that is the whole body of an if with no else (which g++
    refuses), however many lines the expectation takes."""

    @classmethod
    def setUpClass(cls):
        path = os.path.join(ROOT, "scripts", "check-test-braces")
        loader = importlib.machinery.SourceFileLoader("check_test_braces", path)
        cls.check = importlib.util.module_from_spec(importlib.util.spec_from_loader(loader.name, loader))
        loader.exec_module(cls.check)

    def test_reports_only_the_ifs_g_plus_plus_refuses(self):
        cases = [
            ("if (a)\n    EXPECT_EQ(x, 1);\nfoo();", [1]),
            ("} else if (a)\n    ASSERT_TRUE(b)\n        << why;\nfoo();", [1]),
            ("if (a)\n    EXPECT_EQ(x, 1);\nelse\n    EXPECT_EQ(x, 2);", []),
            ("if (a)\n{\n    EXPECT_EQ(x, 1);\n}", []),
            ("for (int i : v)\n    EXPECT_EQ(i, 1);", []),
            ("if (a)\n    Check(x);", []),
            ("if (a)\n    EXPECT_EQ(x,\n              1);", [1]),
            ("if (a)\n    // why\n    EXPECT_EQ(x, 1);\nfoo();", [1]),
            ("if (a)\n    // why\n    EXPECT_EQ(x, 1);\nelse\n    foo();", []),
        ]
        for source, expected in cases:
            with self.subTest(source=source):
                self.assertEqual(self.check.unbraced_expectations(source.split("\n")), expected)


if __name__ == "__main__":
    unittest.main()
