#!/usr/bin/env python3
"""The shared precompiled headers are really used, and a source compiled with
flags that do not match its header fails instead of quietly parsing every
header again.

Usage: test_pch_check.py BUILD_DIR CMAKE SCRATCH_DIR
Reads BUILD_DIR/compile_commands.json, and configures the controller alone
(no tests, no benchmarks, as ./run builds it) in SCRATCH_DIR with CMAKE.
The tests' header is used by the test sources; the modules' header (the standard headers modules, fakes and
shared test objects include) by the controller's modules, the fakes and the
shared test objects of every build with tests (the controller that ./run
builds has no tests, and compiles each source with its own includes). Every
command that includes a shared header must turn an unusable header into an
error (-Werror=invalid-pch); one source of each header is then checked
twice, as configured (must succeed) and with -fno-exceptions added (must
fail at once, naming the unusable header)."""
import json
import os
import shlex
import shutil
import subprocess
import sys

TEST_PCH = "cnc_test_pch.dir/cmake_pch.hxx"
MODULE_PCH = "cnc_module_pch.dir/cmake_pch.hxx"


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


def check_header(entries, mark, what):
    # The donor that builds the header carries the mark too; the rest use it.
    users = [e for e in entries if mark in e["command"] and "c++-header" not in e["command"]]
    if not users:
        fail("no %s includes the shared precompiled header %s" % (what, mark))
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
    print("%d %ss use the shared precompiled header %s; a mismatch is refused:" % (len(users), what, mark))
    print(bad.stderr.strip().splitlines()[0])
    return users


def main():
    build = sys.argv[1]
    with open(os.path.join(build, "compile_commands.json")) as f:
        entries = json.load(f)
    check_header(entries, TEST_PCH, "test source")
    users = check_header(entries, MODULE_PCH, "module or fake source")
    src = os.path.realpath(os.path.join(os.path.dirname(__file__), "..", ".."))
    used = {e["file"] for e in users}
    folders = ("core/", "interp/", "planner/", "ui/", "screens/", "tests/fakes/")
    # Every module library and every fake is compiled with it: one left out
    # costs its whole parse again.
    for folder in folders:
        missing = [e["file"] for e in entries
                   if os.path.relpath(e["file"], src).startswith(folder) and e["file"] not in used]
        if missing:
            fail("these sources of %s do not use the modules' precompiled header: %s"
                 % (folder, ", ".join(missing[:5])))
    check_controller_alone(src, sys.argv[2], sys.argv[3])


def check_controller_alone(src, cmake, scratch):
    """The controller as ./run builds it compiles each source with its own
    includes, so a missing include fails there."""
    shutil.rmtree(scratch, ignore_errors=True)
    done = subprocess.run([cmake, "-S", src, "-B", scratch, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
                           "-DCNC_TESTS=OFF", "-DCNC_BENCH=OFF"], capture_output=True, text=True)
    if done.returncode != 0:
        fail("the controller alone does not configure:\n" + done.stdout + done.stderr)
    with open(os.path.join(scratch, "compile_commands.json")) as f:
        entries = json.load(f)
    shutil.rmtree(scratch, ignore_errors=True)
    controller = [e for e in entries if os.path.relpath(e["file"], src).startswith(("core/", "interp/", "planner/"))]
    if not controller:
        fail("the controller alone compiles no source of core/, interp/ or planner/")
    forced = [e["file"] for e in entries if "cmake_pch" in e["command"]]
    if forced:
        fail("the controller alone compiles these sources with a precompiled header: " + ", ".join(sorted(forced)[:5]))
    print("the controller alone (as ./run builds it) compiles its %d sources with their own includes" % len(entries))


if __name__ == "__main__":
    main()
