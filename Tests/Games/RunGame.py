#!/usr/bin/env python3
"""Plays one game of the games suite on the player and judges its result lines.

usage: RunGame.py --player EXE --data FOLDER [--limit SECONDS] [--runs N] [--quiet] [--input FILE] CHECK...

The player is copied into a folder of its own beside a "Data" folder made of
the game's built data folder, and run headless on SDL's offscreen driver with
OpenAL's null output and preferences of its own. With --runs N it is started N
times in the same folder, so the preferences of one run are there for the
next. With --input the player is the player with input, which pushes the
schedule FILE's mouse and key events between frames. Each run must end by
itself within the limit, with exit code 0. The game's scripts log
"CHECK name ok" or "CHECK name fail: detail"; every CHECK named on the
command line must be reported ok in some run, none may fail, and no other
name may appear. With --quiet the engine may report nothing: a log line
naming a position in the engine's sources is a problem. The problems found
are printed one a line
("problem: ..."), then the verdict and, when it is not ok, each run's log.
"""

import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile

CHECK_LINE = re.compile(r"CHECK (\S+) (ok|fail)(?:: (.*))?")
# The position the engine's own messages end with; a script's say where in
# the script.
ENGINE_REPORT = re.compile(r"\(Filename: [^ )]*\.(?:cpp|h) Line: \d+\)")
# A player asked to stop gets this long to end before it is killed.
GRACE_SECONDS = 5


def lay_out(work, player, data):
    """The player executable beside a Data folder of the game's entries."""
    executable = os.path.join(work, "korva-player")
    shutil.copy2(player, executable)
    os.mkdir(os.path.join(work, "Data"))
    for name in os.listdir(data):
        if name == "output_log.txt":
            continue
        source = os.path.join(data, name)
        target = os.path.join(work, "Data", name)
        # Folders (the runtime, the assemblies) are shared; files are copied,
        # because "file://" downloads refuse links that lead out of the folder.
        if os.path.isdir(source):
            os.symlink(source, target)
        else:
            shutil.copy2(source, target)
    os.mkdir(os.path.join(work, "config"))
    return executable


def play(work, executable, limit, schedule):
    """One run: (problems, log text, standard error text)."""
    environment = dict(os.environ)
    if schedule:
        environment["KORVA_GAME_INPUT"] = os.path.abspath(schedule)
    environment["SDL_VIDEODRIVER"] = "offscreen"
    environment["XDG_CONFIG_HOME"] = os.path.join(work, "config")
    environment.setdefault("ALSOFT_DRIVERS", "null")
    error_path = os.path.join(work, "stderr.txt")
    problems = []
    with open(error_path, "wb") as errors:
        process = subprocess.Popen([executable, "-silent-crashes", "-force-opengl"], cwd=work, env=environment,
                                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=errors)
        try:
            status = process.wait(timeout=limit)
        except subprocess.TimeoutExpired:
            problems.append("the game did not quit within %g s" % limit)
            process.send_signal(signal.SIGTERM)
            try:
                process.wait(timeout=GRACE_SECONDS)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
            status = None
    if status is not None and status < 0:
        problems.append("the player crashed with signal %d (%s)" % (-status, signal.Signals(-status).name))
    elif status:
        problems.append("the player ended with exit code %d" % status)
    return problems, read_text(os.path.join(work, "Data", "output_log.txt")), read_text(error_path)


def read_text(path):
    try:
        with open(path, "rb") as file:
            return file.read().decode("utf-8", "replace")
    except OSError:
        return ""


def judge_checks(logs, expected):
    problems = []
    reported = set()
    for log in logs:
        for match in CHECK_LINE.finditer(log):
            name, result, detail = match.groups()
            reported.add(name)
            if name not in expected:
                problems.append("check %s is not one this game lists" % name)
            elif result == "fail":
                problems.append("check %s failed: %s" % (name, detail or "no detail"))
    problems += ["check %s was never reported" % name for name in expected if name not in reported]
    return problems


def judge_reports(logs):
    """The engine's own messages, each with the line before its position."""
    problems = []
    for log in logs:
        previous = ""
        for line in log.splitlines():
            if ENGINE_REPORT.search(line):
                problems.append("the engine reported: " + (previous.strip() + " " + line.strip()).strip())
            previous = line
    return problems


def main():
    parser = argparse.ArgumentParser(description="Plays one game of the games suite and judges its result lines.")
    parser.add_argument("--player", required=True, help="the player executable")
    parser.add_argument("--data", required=True, help="the game's built data folder")
    parser.add_argument("--limit", type=float, default=60.0, help="seconds each run may take")
    parser.add_argument("--runs", type=int, default=1, help="runs sharing one folder and its preferences")
    parser.add_argument("--quiet", action="store_true", help="the engine may report nothing in the log")
    parser.add_argument("--input", help="a schedule of mouse and key input for the player with input")
    parser.add_argument("checks", nargs="+", help="the checks the game must report ok")
    arguments = parser.parse_args()

    problems = []
    runs = []
    with tempfile.TemporaryDirectory(prefix="korva-game-") as work:
        executable = lay_out(work, arguments.player, arguments.data)
        for run in range(arguments.runs):
            run_problems, log, errors = play(work, executable, arguments.limit, arguments.input)
            problems += ["run %d: %s" % (run + 1, p) for p in run_problems] if arguments.runs > 1 else run_problems
            runs.append((log, errors))
            if run_problems:
                break
    problems += judge_checks([log for log, _ in runs], arguments.checks)
    if arguments.quiet:
        problems += judge_reports([log for log, _ in runs])

    for problem in problems:
        print("problem: " + problem)
    if not problems:
        print("verdict: ok (%s)" % ", ".join(arguments.checks))
        return 0
    print("verdict: fail")
    for number, (log, errors) in enumerate(runs, 1):
        print("---- run %d: the player's log ----" % number)
        print(log.rstrip())
        if errors.strip():
            print("---- run %d: standard error ----" % number)
            print(errors.rstrip())
    return 1


if __name__ == "__main__":
    sys.exit(main())
