#!/usr/bin/env python3
"""Plays one game of the games suite on the player and judges its result lines.

usage: RunGame.py --player EXE --data FOLDER [--limit SECONDS] [--runs N] [--quiet] [--input FILE]
                  [--players N] [--service NAME=EXE]... CHECK...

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
("problem: ..."), then the verdict and, when it is not ok or KORVA_GAME_LOGS is
set, each run's log.

A networked game is played by --players N copies at once, each in a folder of
its own; KORVA_GAME_PLAYER tells each its number (0 to N-1) and
KORVA_GAME_PLAYERS how many there are. Player 0 starts first and, when it
serves, logs "GAME server port P"; the others start once it has, with
KORVA_GAME_SERVER_PORT=P. Each --service NAME=EXE (one of the network service
programs) runs on a free port of 127.0.0.1 for the whole run, and every player
finds that port in KORVA_GAME_<NAME>_PORT. Every player must end by itself
within the limit, with exit code 0; the checks are judged over all their logs.
"""

import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

CHECK_LINE = re.compile(r"CHECK (\S+) (ok|fail)(?:: (.*))?")
# The position the engine's own messages end with; a script's say where in
# the script.
ENGINE_REPORT = re.compile(r"\(Filename: [^ )]*\.(?:cpp|h) Line: \d+\)")
SERVER_PORT_LINE = re.compile(r"GAME server port (\d+)")
LISTENING_LINE = re.compile(r": listening on [0-9.]+:(\d+)")
# A player asked to stop gets this long to end before it is killed.
GRACE_SECONDS = 5
# How often a waiting runner looks at a log again.
POLL_SECONDS = 0.05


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


def start(work, executable, environment):
    """Starts the player in its folder; its standard error goes to a file there."""
    environment = dict(environment)
    environment["SDL_VIDEODRIVER"] = "offscreen"
    environment["XDG_CONFIG_HOME"] = os.path.join(work, "config")
    environment.setdefault("ALSOFT_DRIVERS", "null")
    with open(os.path.join(work, "stderr.txt"), "wb") as errors:
        return subprocess.Popen([executable, "-silent-crashes", "-force-opengl"], cwd=work, env=environment,
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=errors)


def stop(process):
    """Asks a process to end, and kills it when it does not."""
    if process.poll() is not None:
        return
    process.send_signal(signal.SIGTERM)
    try:
        process.wait(timeout=GRACE_SECONDS)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def finish(work, process, deadline):
    """Waits for a started player until the deadline: (problems, log text, standard error text)."""
    problems = []
    try:
        status = process.wait(timeout=max(deadline - time.monotonic(), 0.0))
    except subprocess.TimeoutExpired:
        problems.append("the game did not quit within its limit")
        stop(process)
        status = None
    if status is not None and status < 0:
        problems.append("the player crashed with signal %d (%s)" % (-status, signal.Signals(-status).name))
    elif status:
        problems.append("the player ended with exit code %d" % status)
    return problems, log_of(work), read_text(os.path.join(work, "stderr.txt"))


def log_of(work):
    return read_text(os.path.join(work, "Data", "output_log.txt"))


def play(work, executable, limit, schedule):
    """One run: (problems, log text, standard error text)."""
    environment = dict(os.environ)
    if schedule:
        environment["KORVA_GAME_INPUT"] = os.path.abspath(schedule)
    process = start(work, executable, environment)
    problems, log, errors = finish(work, process, time.monotonic() + limit)
    return [p.replace("its limit", "%g s" % limit) for p in problems], log, errors


def wait_for_line(read, pattern, process, deadline):
    """The first match of pattern in what read() gives, once it appears; None when the process ends or the
    deadline passes first."""
    while time.monotonic() < deadline:
        match = pattern.search(read())
        if match:
            return match
        if process.poll() is not None:
            return pattern.search(read())
        time.sleep(POLL_SECONDS)
    return None


def start_services(folder, services, deadline):
    """Starts each service on a free port: (processes, environment entries, problems)."""
    processes = []
    environment = {}
    problems = []
    for name, executable in services:
        output_path = os.path.join(folder, name + ".txt")
        with open(output_path, "wb") as output:
            process = subprocess.Popen([executable, "--port", "0", "--host", "127.0.0.1"], stdin=subprocess.DEVNULL,
                                       stdout=output, stderr=subprocess.STDOUT)
        processes.append(process)
        match = wait_for_line(lambda: read_text(output_path), LISTENING_LINE, process, deadline)
        if match is None:
            problems.append("the service %s did not start: %s" % (name, read_text(output_path).strip()))
            break
        environment["KORVA_GAME_%s_PORT" % name.upper()] = match.group(1)
    return processes, environment, problems


def play_together(work, player, data, players, services, limit):
    """One run of a networked game: (problems, [(log text, standard error text)] in player order)."""
    deadline = time.monotonic() + limit
    service_processes, environment, problems = start_services(work, services, deadline)
    base = dict(os.environ)
    base.update(environment)
    base["KORVA_GAME_PLAYERS"] = str(players)
    folders = []
    processes = []
    try:
        if not problems:
            for number in range(players):
                folder = os.path.join(work, "player%d" % number)
                os.mkdir(folder)
                folders.append((folder, lay_out(folder, player, data)))
            first = dict(base, KORVA_GAME_PLAYER="0")
            processes.append(start(folders[0][0], folders[0][1], first))
            if players > 1:
                match = wait_for_line(lambda: log_of(folders[0][0]), SERVER_PORT_LINE, processes[0], deadline)
                if match is None:
                    problems.append("player 0 never logged \"GAME server port P\"")
                else:
                    for number in range(1, players):
                        others = dict(base, KORVA_GAME_PLAYER=str(number), KORVA_GAME_SERVER_PORT=match.group(1))
                        processes.append(start(folders[number][0], folders[number][1], others))
        results = []
        for number, process in enumerate(processes):
            player_problems, log, errors = finish(folders[number][0], process, deadline)
            problems += ["player %d: %s" % (number, p.replace("its limit", "%g s" % limit)) for p in player_problems]
            results.append((log, errors))
        return problems, results
    finally:
        for process in processes + service_processes:
            stop(process)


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


def without_quarantine(options):
    """The address sanitizer's options with no quarantine. The quarantine holds up to 256 MB of freed memory back
    to catch late uses, resident, and lets it go in steps of tens of megabytes: a game reading its own memory would
    measure those steps instead of what it holds."""
    return ":".join(option for option in (options, "quarantine_size_mb=0") if option)


def main():
    parser = argparse.ArgumentParser(description="Plays one game of the games suite and judges its result lines.")
    parser.add_argument("--player", required=True, help="the player executable")
    parser.add_argument("--data", required=True, help="the game's built data folder")
    parser.add_argument("--limit", type=float, default=60.0, help="seconds each run may take")
    parser.add_argument("--runs", type=int, default=1, help="runs sharing one folder and its preferences")
    parser.add_argument("--quiet", action="store_true", help="the engine may report nothing in the log")
    parser.add_argument("--input", help="a schedule of mouse and key input for the player with input")
    parser.add_argument("--players", type=int, default=1, help="copies of the game that play together")
    parser.add_argument("--service", action="append", default=[], metavar="NAME=EXE",
                        help="a network service program the players use")
    parser.add_argument("--measures-memory", action="store_true",
                        help="the game reads its own resident memory: the sanitizer keeps no freed memory back")
    parser.add_argument("checks", nargs="+", help="the checks the game must report ok")
    arguments = parser.parse_args()
    services = [tuple(entry.split("=", 1)) for entry in arguments.service]
    if arguments.players < 1 or any(len(service) != 2 for service in services):
        parser.error("--players is at least 1 and each --service is NAME=EXE")

    if arguments.measures_memory:
        os.environ["ASAN_OPTIONS"] = without_quarantine(os.environ.get("ASAN_OPTIONS", ""))

    problems = []
    runs = []
    with tempfile.TemporaryDirectory(prefix="korva-game-") as work:
        if arguments.players > 1 or services:
            problems, results = play_together(work, arguments.player, arguments.data, arguments.players, services,
                                              arguments.limit)
            runs = [("player %d" % number, log, errors) for number, (log, errors) in enumerate(results)]
        else:
            executable = lay_out(work, arguments.player, arguments.data)
            for run in range(arguments.runs):
                run_problems, log, errors = play(work, executable, arguments.limit, arguments.input)
                problems += ["run %d: %s" % (run + 1, p) for p in run_problems] if arguments.runs > 1 else run_problems
                runs.append(("run %d" % (run + 1), log, errors))
                if run_problems:
                    break
    problems += judge_checks([log for _, log, _ in runs], arguments.checks)
    if arguments.quiet:
        problems += judge_reports([log for _, log, _ in runs])

    for problem in problems:
        print("problem: " + problem)
    if not problems:
        print("verdict: ok (%s)" % ", ".join(arguments.checks))
    else:
        print("verdict: fail")
    if problems or os.environ.get("KORVA_GAME_LOGS"):
        print_logs(runs)
    return 1 if problems else 0


def print_logs(runs):
    for name, log, errors in runs:
        print("---- %s: the player's log ----" % name)
        print(log.rstrip())
        if errors.strip():
            print("---- %s: standard error ----" % name)
            print(errors.rstrip())


if __name__ == "__main__":
    sys.exit(main())
