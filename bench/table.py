"""Prints bench/run's table from the files it leaves in its work folder."""
import json
import statistics
import sys
from pathlib import Path

work = Path(sys.argv[1])
mib = sys.argv[2]


def times(name):
    with open(work / f"{name}.json") as f:
        return [r["times"] for r in json.load(f)["results"]]


def ratio(tool_times, anchor_times):
    pairs = [t / a for t, a in zip(tool_times, anchor_times)]
    return f"{statistics.median(pairs):.2f} ({min(pairs):.2f}–{max(pairs):.2f})"


instr = {}
for line in (work / "instructions.txt").read_text().split("\n"):
    if line:
        tool, kind, value = line.split()
        instr[(tool, kind)] = value

sjis = times("sjis")
ascii_ = times("ascii")
long_ = times("long")
ruler_dd = times("ruler_dd")[0]
ruler = times("ruler")[0]
start = times("startup")

rows = [
    ("wimbrel, Shift-JIS text", ratio(sjis[3], sjis[0]), "≤ 1.5", instr[("wimbrel", "sjis")], "≤ 6"),
    ("tavagar, Shift-JIS text", ratio(sjis[4], sjis[0]), "≤ 1.5", instr[("tavagar", "sjis")], "≤ 6"),
    ("wimbrel, ASCII text", ratio(ascii_[1], ascii_[0]), "≤ 1.3", instr[("wimbrel", "ascii")], "≤ 6"),
    ("tavagar, ASCII text", ratio(ascii_[2], ascii_[0]), "≤ 1.3", instr[("tavagar", "ascii")], "≤ 6"),
    ("wimbrel, 100 KB lines", ratio(long_[1], long_[0]), "≤ 1.5", instr[("wimbrel", "long")], "≤ 6"),
    ("tavagar, 100 KB lines", ratio(long_[2], long_[0]), "≤ 1.5", instr[("tavagar", "long")], "≤ 6"),
    ("burnetto, Shift-JIS text", ratio(sjis[5], sjis[0]), "≤ 1.6", instr[("burnetto", "sjis")], "≤ 5"),
    ("pipwick, passing text through", ratio(sjis[6], sjis[0]), "≤ 1.6", "", ""),
    ("pipwick, ruler mode and print lines (dd copies its output)", ratio(ruler, ruler_dd), "≤ 1.6", "", ""),
    ("start-up on empty input, against `true`", ratio(start[1], start[0]), "≤ 1.05", "", ""),
    ("cat, Shift-JIS text (anchor)", ratio(sjis[1], sjis[0]), "", "", ""),
    ("tr with the 54 pairs, Shift-JIS text (anchor)", ratio(sjis[2], sjis[0]), "", instr[("tr", "sjis")], ""),
]
dd_mean = statistics.mean(sjis[0])
print(f"Inputs of {mib} MiB; dd bs=1024 copies the Shift-JIS text in {dd_mean:.3f} s "
      f"({int(mib) / dd_mean:.0f} MiB/s).\n")
print("| tool, input | wall time ÷ dd bs=1024, median (min–max) | target | user instructions per byte | target |")
print("|---|---|---|---|---|")
for r in rows:
    print("| " + " | ".join(r) + " |")
print()
print(f"| peak resident memory (KiB) | {mib} MiB of input | 1 KiB of input |")
print("|---|---|---|")
for line in (work / "memory.txt").read_text().split("\n"):
    if line:
        tool, big, small = line.split()
        print(f"| {tool} | {big} | {small} |")
