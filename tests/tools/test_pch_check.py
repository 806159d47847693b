#!/usr/bin/env python3
"""The tests' shared precompiled header is really used, and a test compiled
with flags that do not match it fails instead of quietly parsing every header
again.

Usage: test_pch_check.py BUILD_DIR
Reads BUILD_DIR/compile_commands.json: every command that includes the shared
header must turn an unusable header into an error (-Werror=invalid-pch); one
test source is then checked twice, as configured (must succeed) and with
-fno-exceptions added (must fail at once, naming the unusable header)."""
import json
import os
import shlex
import subprocess
import sys

PCH_MARK = "cnc_test_pch.dir/cmake_pch.hxx"


def fail(msg):
    print("FAIL: " + msg)
    sys.exit(1)


def compile_with(entry, extra):
    """Checks the source's syntax with its configured command plus extra: the
    header is loaded (or refused) as in a full compile, no code is generated,
    and the target's own object and dependency files are left alone."""
    args, skip = [], False
    for a in shlex.split(entry["command"]):
        if skip:
            skip = False
        elif a in ("-o", "-MF", "-MT", "-MQ"):
            skip = True
        elif a not in ("-MD", "-MMD"):
            args.append(a)
    args += ["-fsyntax-only"] + extra
    return subprocess.run(args, cwd=entry["directory"], capture_output=True, text=True)


def main():
    build = sys.argv[1]
    with open(os.path.join(build, "compile_commands.json")) as f:
        entries = json.load(f)
    # The donor that builds the header carries the mark too; its users are the tests.
    users = [e for e in entries if PCH_MARK in e["command"] and "c++-header" not in e["command"]]
    if not users:
        fail("no test source includes the shared precompiled header " + PCH_MARK)
    lax = [e["file"] for e in users if "-Werror=invalid-pch" not in e["command"]]
    if lax:
        fail("these sources use the shared header without -Werror=invalid-pch: " + ", ".join(lax[:5]))
    probe = min(users, key=lambda e: os.path.getsize(e["file"]))
    good = compile_with(probe, [])
    if good.returncode != 0 or "invalid-pch" in good.stderr:
        fail("%s does not compile with its own flags:\n%s" % (probe["file"], good.stderr))
    # -Wfatal-errors: the refusal is the first error, and the compile ends
    # there instead of parsing every header of the refused one (seconds of
    # CPU). Without -Werror=invalid-pch the mismatch is only a warning, the
    # compile goes on and succeeds, and this check fails as it should.
    bad = compile_with(probe, ["-fno-exceptions", "-Wfatal-errors"])
    if bad.returncode == 0 or "invalid-pch" not in bad.stderr:
        fail("a flag that does not match the precompiled header was not refused (exit %d):\n%s"
             % (bad.returncode, bad.stderr))
    print("%d test sources use the shared precompiled header; a mismatch is refused:" % len(users))
    print(bad.stderr.strip().splitlines()[0])


if __name__ == "__main__":
    main()
