#!/usr/bin/env python3
"""Reads a race results file on its own terms and prints what it holds, one item a
line: "race <time> <laps> <track>", "row <number> <bike> <laps> <total ms> <best lap>
<best ms>" per finished rider, "gates <count> <seconds or -1>..." per rider.

Every line must end in CR LF. Layout: a "Time=..|Laps=..|Track=..|Date=.." line,
the column header, one row per finished rider, then per rider a blank line, its
gate count and its gate times (seconds, -1 for a missed gate), one line per lap.
Exits 1 with a message on anything that does not fit."""
import re
import sys


def fail(msg):
    print("results reader: " + msg, file=sys.stderr)
    sys.exit(1)


def ms_of(text):
    m = re.fullmatch(r"\s*(\d+):(\d\d)\.(\d\d\d)", text)
    if not m:
        fail("bad time %r" % text)
    return int(m.group(1)) * 60000 + int(m.group(2)) * 1000 + int(m.group(3))


def main(path):
    data = open(path, "rb").read()
    if not data.endswith(b"\r\n"):
        fail("the file does not end in CR LF")
    lines = data[:-2].split(b"\r\n")
    if any(b"\n" in l or b"\r" in l for l in lines):
        fail("a line break that is not CR LF")
    lines = [l.decode("ascii") for l in lines]
    m = re.fullmatch(r"Time=(\d+\.\d\d)\|Laps=(-?\d+)\|Track=(.*)\|Date=(\d+)", lines[0])
    if not m:
        fail("bad first line %r" % lines[0])
    out = {"time": float(m.group(1)), "laps": int(m.group(2)), "track": m.group(3),
           "date": int(m.group(4)), "rows": [], "gates": []}
    header = "%4s | %12s | %4s | %10s | %4s | %10s" % ("No.", "Bike", "Laps", "Total Time", "BLap", "Best Time")
    if lines[1] != header:
        fail("bad header %r" % lines[1])
    k = 2
    while k < len(lines) and lines[k] != "":
        f = lines[k].split(" | ")
        if len(f) != 6 or len(f[0]) < 4 or len(f[1]) < 12:
            fail("bad row %r" % lines[k])
        out["rows"].append({"number": f[0].strip(), "bike": f[1].strip(), "laps": int(f[2]),
                            "total_ms": ms_of(f[3]), "best_lap": int(f[4]), "best_ms": ms_of(f[5])})
        k += 1
    for _ in out["rows"]:
        if k >= len(lines) or lines[k] != "":
            fail("missing blank line before a rider's gates")
        count = int(lines[k + 1])
        k += 2
        times = []
        while len(times) < count:
            if k >= len(lines):
                fail("gate times end early")
            for v in lines[k].split():
                times.append(-1 if v == "-1" else float(v))
            k += 1
        if len(times) != count:
            fail("gate count %d but %d times" % (count, len(times)))
        out["gates"].append(times)
    if k != len(lines):
        fail("text after the last rider")
    print("race %.2f %d %s" % (out["time"], out["laps"], out["track"]))
    for r in out["rows"]:
        print("row %s %s %d %d %d %d" % (r["number"], r["bike"].replace(" ", "_"), r["laps"], r["total_ms"],
                                         r["best_lap"], r["best_ms"]))
    for g in out["gates"]:
        print("gates %d %s" % (len(g), " ".join("-1" if t == -1 else "%.3f" % t for t in g)))


main(sys.argv[1])
