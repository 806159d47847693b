#!/usr/bin/env python3
"""Tests that share a program (cnc_test BUNDLE) each run their own cases and
no others, and no case of a shared program is left to no test.

Usage: bundle_entries_check.py BUILD_DIR SOURCE_DIR
Reads the ctest entries of BUILD_DIR; for every program that entries share
through --cnc_sources, lists the cases each entry selects and the program's
whole list: every case an entry lists is written in one of that entry's
sources (its suite named there after TEST, TEST_F, TEST_P or TYPED_TEST),
no case is listed by two entries, and together they list every case."""
import json
import os
import re
import subprocess
import sys


def fail(msg):
    print("FAIL: " + msg)
    sys.exit(1)


def listed(command, cwd):
    run = subprocess.run(command + ["--gtest_list_tests"], cwd=cwd, capture_output=True, text=True)
    if run.returncode != 0:
        fail("%s exited %d listing its cases:\n%s%s" % (" ".join(command), run.returncode, run.stdout, run.stderr))
    cases, suite = [], None
    for line in run.stdout.splitlines():
        if not line.strip():
            continue
        if not line.startswith(" "):
            suite = line.split("#")[0].strip().rstrip(".")
        else:
            cases.append((suite, line.split("#")[0].strip()))
    return cases


def written_in(suite, sources):
    # An instantiated TEST_P suite lists as Prefix/Suite, a typed one as Suite/N.
    parts = suite.split("/")
    names = {parts[-1], parts[0]}
    for path in sources:
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
        for name in names:
            if re.search(r"\b(TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P)\(\s*" + re.escape(name) + r"\s*,", text):
                return True
    return False


def main():
    build, source = sys.argv[1], sys.argv[2]
    shown = subprocess.run(["ctest", "--show-only=json-v1"], cwd=build, capture_output=True, text=True)
    if shown.returncode != 0:
        fail("ctest --show-only failed:\n" + shown.stderr)
    programs = {}
    for test in json.loads(shown.stdout)["tests"]:
        command = test.get("command") or []
        option = [a for a in command[1:] if a.startswith("--cnc_sources=")]
        if option:
            sources = [os.path.join(source, s) for s in option[0].split("=", 1)[1].split(",")]
            programs.setdefault(command[0], []).append((test["name"], command, sources))
    if not programs:
        fail("no ctest entry shares a program (--cnc_sources): the check would check nothing")
    for program, entries in sorted(programs.items()):
        whole = listed([program], build)
        seen = {}
        for name, command, sources in entries:
            cases = listed(command, build)
            if not cases:
                fail("%s lists no case" % name)
            for suite, case in cases:
                if not written_in(suite, sources):
                    fail("%s runs %s.%s, which none of its sources holds" % (name, suite, case))
                if (suite, case) in seen:
                    fail("%s.%s is run by both %s and %s" % (suite, case, seen[(suite, case)], name))
                seen[(suite, case)] = name
        lost = [s + "." + c for s, c in whole if (s, c) not in seen]
        if lost:
            fail("%s holds cases no entry runs: %s" % (os.path.basename(program), ", ".join(lost[:5])))
        print("%s: %d entries, %d cases, each run by its own entry" % (os.path.basename(program), len(entries), len(whole)))


if __name__ == "__main__":
    main()
