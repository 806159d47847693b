#!/usr/bin/env python3
"""Stores LinuxCNC's answer beside each program of the conformance corpus.

Run by hand on a host where linuxcnc-uspace is installed (rs274 on PATH):

    tools/conformance_peer.py                    # every program
    tools/conformance_peer.py post/n_numbers     # named ones (area/name)

For tests/conformance/<area>/<name>.nc it runs `rs274 -g` on <name>.peer.nc
when there is one (the same program in rs274's dialect; its comment says why
it differs), else on <name>.nc, on the machine of tests/conformance/setup.txt
(work offsets, tool lengths; a run starts at machine zero in G54), and writes
what the peer did into <name>.peer. The test (tests/interp/
conformance_corpus_test.cpp) compares the controller's planned path with
that file on every run and never needs rs274.

The .peer file's third line names the checksums (FNV-1a, 64 bits) of the
program, its .peer.nc and setup.txt it was made from: the test refuses a
stale answer. The format, one event per line, positions in millimetres in machine
coordinates with three decimals (the test compares within 0.001 mm):

    rapid X Y Z                  a G0 line to the point
    feed X Y Z                   a feed line to the point
    arc X Y Z MX MY MZ           a feed arc (also a helix) to X Y Z, through
                                 MX MY MZ, the point halfway along its sweep
    dwell S                      a dwell of S seconds (not 0)
    spindle cw|ccw|off [RPM]     the spindle starts, changes speed or stops
    coolant on|off               flood or mist coolant on, all coolant off
    refused TEXT                 the peer stopped with its message TEXT; the
                                 events before it are what it did first

A move the peer printed in inches (it prints four decimals of an inch) ends
in the word "inch": the test allows it 0.00127 mm more, half the last digit.

Both sides are normalised the same way: lines that go nowhere are dropped,
and a line that goes on straight from the line before it at the same kind
(rapid or feed) is one line with it, so a move split in pieces by either
side compares as one. The test also takes a spindle stopped and at once
started the other way (no move or dwell between) as one reversal. Feed
rates, tool changes and the program end are not compared.

The standalone rs274 keeps its own units in inches: the parameter file and
tool table it reads are written in inches, and its canonical calls print
positions in the program's units in the frame of the work offset, G92
offset and tool length, which are added back here.
"""

import math
import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
CORPUS = os.path.join(ROOT, "tests", "conformance")
INCH = 25.4

HEADER = ("# rs274 (LinuxCNC {version}) on {source}, machine of setup.txt;\n"
          "# made by tools/conformance_peer.py, do not edit\n"
          "# of {sums}\n")


def fnv1a64(data):
    """The checksum the test compares with the program's bytes: an answer
    stored for another version of the program is stale."""
    h = 0xcbf29ce484222325
    for b in data:
        h = ((h ^ b) * 0x100000001b3) & 0xffffffffffffffff
    return "%016x" % h


def sums(base):
    """fnv1a64 of the .nc, of the .peer.nc where there is one, and of
    setup.txt."""
    out = []
    for ext in (".nc", ".peer.nc"):
        if os.path.exists(base + ext):
            with open(base + ext, "rb") as f:
                out.append(ext[1:] + " " + fnv1a64(f.read()))
    with open(os.path.join(CORPUS, "setup.txt"), "rb") as f:
        out.append("setup " + fnv1a64(f.read()))
    return " ".join(out)


def read_setup():
    work, tools = {}, {}
    with open(os.path.join(CORPUS, "setup.txt")) as f:
        for line in f:
            words = line.split("#", 1)[0].split()
            if not words:
                continue
            if words[0] == "work":
                work[int(words[1])] = [float(v) for v in words[2:5]]
            elif words[0] == "tool":
                tools[int(words[1])] = float(words[2])
            else:
                sys.exit("setup.txt: unknown line: " + line.strip())
    return work, tools


def write_peer_setup(folder, work, tools):
    """rs274's parameter file and tool table, in its inches."""
    var = os.path.join(folder, "peer.var")
    tbl = os.path.join(folder, "peer.tbl")
    lines = {5220: 1.0}  # G54 in force
    for k, xyz in work.items():
        base = 5221 + 20 * (k - 54)
        for a, v in enumerate(xyz):
            lines[base + a] = v / INCH
    # G28 and G30 points at machine zero, the start at machine zero in G54.
    for n in list(range(5161, 5170)) + list(range(5181, 5190)):
        lines[n] = 0.0
    for a, v in enumerate(work[54]):
        lines[5420 + a] = -v / INCH
    with open(var, "w") as f:
        for n in sorted(lines):
            f.write("%d\t%.9f\n" % (n, lines[n]))
    with open(tbl, "w") as f:
        for n, length in sorted(tools.items()):
            f.write("T%d P%d Z%.9f D0 ;\n" % (n, n, length / INCH))
    return var, tbl


CALL = re.compile(r"^\s*\d+\s+N\S*\s+([A-Z_0-9]+)\((.*)\)\s*$")


def numbers(args):
    return [float(v) for v in re.findall(r"-?\d+(?:\.\d*)?(?:[eE][-+]?\d+)?", args)]


class Canon:
    """Follows rs274's canonical calls and writes the events in machine mm."""

    def __init__(self, start):
        self.scale = 1.0  # program units to mm
        self.g5x = [0.0] * 3
        self.g92 = [0.0] * 3
        self.tlo = [0.0] * 3
        self.pos = list(start)  # machine mm
        self.plane = "XY"
        self.speed = 0.0
        self.spindle = "off"
        self.coolant = "off"
        self.events = []

    def machine(self, p):
        return [p[a] * self.scale + self.g5x[a] + self.g92[a] + self.tlo[a] for a in range(3)]

    def line(self, kind, args):
        v = numbers(args)
        end = self.machine(v[0:3])
        self.events.append((kind, end, self.scale != 1.0))
        self.pos = end

    def arc(self, args):
        v = numbers(args)
        e1, e2, c1, c2, rot, ax = v[0:6]
        # first and second plane axis and the axis along the helix
        axes = {"XY": (0, 1, 2), "XZ": (2, 0, 1), "YZ": (1, 2, 0)}[self.plane]
        prog_end = [0.0] * 3
        prog_end[axes[0]], prog_end[axes[1]], prog_end[axes[2]] = e1, e2, ax
        end = self.machine(prog_end)
        prog_c = [0.0] * 3
        prog_c[axes[0]], prog_c[axes[1]] = c1, c2
        centre = self.machine(prog_c)
        s = self.pos
        mid = arc_mid(s, end, centre, axes, int(rot))
        self.events.append(("arc", end + mid, self.scale != 1.0))
        self.pos = end

    def outputs(self, spindle=None, coolant=None):
        if spindle is not None and spindle != self.spindle:
            self.spindle = spindle
            self.events.append(("spindle", spindle, self.speed))
        if coolant is not None and coolant != self.coolant:
            self.coolant = coolant
            self.events.append(("coolant", coolant))

    def call(self, name, args):
        if name == "USE_LENGTH_UNITS":
            self.scale = INCH if "INCHES" in args else 1.0
        elif name == "SET_G5X_OFFSET":
            self.g5x = [v * self.scale for v in numbers(args)[1:4]]
        elif name == "SET_G92_OFFSET":
            self.g92 = [v * self.scale for v in numbers(args)[0:3]]
        elif name == "USE_TOOL_LENGTH_OFFSET":
            self.tlo = [v * self.scale for v in numbers(args)[0:3]]
        elif name == "SELECT_PLANE":
            self.plane = args.split("_")[-1].strip()
        elif name == "STRAIGHT_TRAVERSE":
            self.line("rapid", args)
        elif name in ("STRAIGHT_FEED", "STRAIGHT_PROBE"):
            self.line("feed", args)
        elif name == "ARC_FEED":
            self.arc(args)
        elif name == "DWELL":
            seconds = numbers(args)[0]
            if seconds > 0:
                self.events.append(("dwell", seconds))
        elif name == "SET_SPINDLE_SPEED":
            speed = numbers(args)[-1]
            if speed != self.speed:
                self.speed = speed
                if self.spindle != "off":
                    self.events.append(("spindle", self.spindle, speed))
        elif name == "START_SPINDLE_CLOCKWISE":
            self.outputs(spindle="cw")
        elif name == "START_SPINDLE_COUNTERCLOCKWISE":
            self.outputs(spindle="ccw")
        elif name == "STOP_SPINDLE_TURNING":
            self.outputs(spindle="off")
        elif name in ("FLOOD_ON", "MIST_ON"):
            self.outputs(coolant="on")
        elif name in ("FLOOD_OFF", "MIST_OFF"):
            if name == "FLOOD_OFF" or self.coolant == "on":
                self.outputs(coolant="off")
        elif name == "PROGRAM_END":
            return False
        return True


def arc_mid(start, end, centre, axes, rot):
    """The point halfway along the arc's sweep, machine mm; rot > 0 turns
    counter-clockwise from the first plane axis to the second, |rot| turns."""
    a0, a1, a2 = axes
    t0 = math.atan2(start[a1] - centre[a1], start[a0] - centre[a0])
    t1 = math.atan2(end[a1] - centre[a1], end[a0] - centre[a0])
    r = (math.hypot(start[a1] - centre[a1], start[a0] - centre[a0]) +
         math.hypot(end[a1] - centre[a1], end[a0] - centre[a0])) / 2
    turns = max(1, abs(rot))
    if rot > 0:
        sweep = (t1 - t0) % (2 * math.pi)
        if sweep < 1e-9:
            sweep += 2 * math.pi
        sweep += 2 * math.pi * (turns - 1)
    else:
        sweep = (t0 - t1) % (2 * math.pi)
        if sweep < 1e-9:
            sweep += 2 * math.pi
        sweep = -(sweep + 2 * math.pi * (turns - 1))
    t = t0 + sweep / 2
    mid = [0.0] * 3
    mid[a0] = centre[a0] + r * math.cos(t)
    mid[a1] = centre[a1] + r * math.sin(t)
    mid[a2] = (start[a2] + end[a2]) / 2
    return mid


def normalise(events, start):
    """Drops lines that go nowhere, joins straight runs of one kind."""
    out = []
    pos = list(start)
    prev_start = None
    for e in events:
        if e[0] in ("rapid", "feed"):
            end = e[1]
            if pos is not None and max(abs(end[a] - pos[a]) for a in range(3)) < 0.0005:
                continue
            if out and out[-1][0] == e[0] and prev_start is not None and collinear(prev_start, pos, end):
                out[-1] = (e[0], end, e[2] or out[-1][2])
                pos = end
                continue
            prev_start = pos
            out.append(e)
            pos = end
        else:
            if e[0] == "arc":
                pos = e[1][0:3]
            prev_start = None
            out.append(e)
    return out


def collinear(a, b, c):
    """b lies on the way from a to c (within 0.0005 mm)."""
    ac = [c[i] - a[i] for i in range(3)]
    ab = [b[i] - a[i] for i in range(3)]
    n = math.sqrt(sum(v * v for v in ac))
    if n < 1e-9:
        return False
    t = sum(ab[i] * ac[i] for i in range(3)) / n
    if t < -1e-9 or t > n + 1e-9:
        return False
    off = [ab[i] - ac[i] * t / n for i in range(3)]
    # the pieces must also point the same way: b before c along a..c
    return math.sqrt(sum(v * v for v in off)) < 0.0005 and t > 0


def fmt(v):
    s = "%.3f" % v
    return "0.000" if s == "-0.000" else s


def event_text(e):
    if e[0] in ("rapid", "feed", "arc"):
        return e[0] + " " + " ".join(fmt(v) for v in e[1]) + (" inch" if e[2] else "")
    if e[0] == "dwell":
        return "dwell %s" % fmt(e[1])
    if e[0] == "spindle":
        return "spindle off" if e[1] == "off" else "spindle %s %s" % (e[1], fmt(e[2]))
    if e[0] == "coolant":
        return "coolant " + e[1]
    return " ".join(str(v) for v in e)


def run_peer(source, var, tbl, start):
    proc = subprocess.run(["rs274", "-g", "-v", var, "-t", tbl, source], stdin=subprocess.DEVNULL,
                          capture_output=True, text=True, timeout=60)
    canon = Canon(start)
    for line in proc.stdout.splitlines():
        m = CALL.match(line)
        if m and not canon.call(m.group(1), m.group(2)):
            break
    lines = [event_text(e) for e in normalise(canon.events, start)]
    if proc.returncode != 0:
        text = [l.strip() for l in proc.stderr.splitlines() if l.strip() and l.strip() != "executing"]
        lines.append("refused " + (text[0] if text else "exit %d" % proc.returncode))
    return lines


def programs(names):
    found = []
    for area in sorted(os.listdir(CORPUS)):
        folder = os.path.join(CORPUS, area)
        if not os.path.isdir(folder):
            continue
        for f in sorted(os.listdir(folder)):
            if f.endswith(".nc") and not f.endswith(".peer.nc"):
                name = area + "/" + f[:-3]
                if not names or name in names or area in names:
                    found.append(name)
    return found


def main():
    names = [n[:-3] if n.endswith(".nc") else n for n in sys.argv[1:]]
    version = subprocess.run(["dpkg-query", "-W", "-f", "${Version}", "linuxcnc-uspace"],
                             capture_output=True, text=True).stdout.strip() or "unknown"
    work, tools = read_setup()
    start = [0.0, 0.0, 0.0]
    todo = programs(names)
    if not todo:
        sys.exit("no such programs: " + " ".join(names))
    with tempfile.TemporaryDirectory() as tmp:
        var, tbl = write_peer_setup(tmp, work, tools)
        for name in todo:
            base = os.path.join(CORPUS, name)
            source = base + ".peer.nc" if os.path.exists(base + ".peer.nc") else base + ".nc"
            # rs274 rewrites its parameter file: a fresh one for every program
            var, tbl = write_peer_setup(tmp, work, tools)
            lines = run_peer(source, var, tbl, start)
            with open(base + ".peer", "w") as f:
                f.write(HEADER.format(version=version, source=os.path.basename(source), sums=sums(base)))
                f.write("".join(l + "\n" for l in lines))
            print("%-40s %d events%s" % (name, len(lines),
                                        ", refused" if lines and lines[-1].startswith("refused") else ""))


if __name__ == "__main__":
    main()
