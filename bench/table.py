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
kana = times("kana")
ruler_dd = times("ruler_dd")[0]
ruler = times("ruler")[0]
start = times("startup")

# The columns of each input's hyperfine run: sjis holds dd, cat, tr, the
# four tools and their floors; ascii and long hold dd, tr, the four tools
# and their floors.
INPUTS = [("Shift-JIS text", "sjis", sjis, 3), ("ASCII text", "ascii", ascii_, 2), ("100 KB lines", "long", long_, 2)]
TOOLS = [("wimbrel", "≤ 1.15", "≤ 1.5"), ("tavagar", "≤ 1.15", "≤ 1.5"), ("burnetto", "≤ 1.20", "≤ 2.0"),
         ("pipwick", "≤ 1.15", "≤ 1.5")]
tr_column = {"sjis": 2, "ascii": 1, "long": 1}
# Each tool against its I/O floor: the same system calls and no work.
FLOOR_TARGETS = {"wimbrel": "≤ 1.20", "tavagar": "≤ 1.20", "burnetto": "≤ 1.25", "pipwick": "≤ 1.20"}
rows = []
for label, kind, runs, first in INPUTS:
    for i, (tool, time_target, instr_target) in enumerate(TOOLS):
        name = f"{tool} (passing text through)" if tool == "pipwick" else tool
        rows.append((f"{name}, {label}", ratio(runs[first + i], runs[0]),
                     ratio(runs[first + i], runs[first + len(TOOLS) + i]), FLOOR_TARGETS[tool],
                     ratio(runs[first + i], runs[tr_column[kind]]), time_target, instr.get((tool, kind), ""),
                     instr_target))
    rows.append((f"tr with the 54 pairs, {label} (anchor)", ratio(runs[tr_column[kind]], runs[0]), "", "", "", "",
                 instr.get(("tr", kind), ""), ""))
# Text of katakana (wimbrel's output of the Shift-JIS text): dd, tr, wimbrel, tavagar.
for i, (tool, time_target, instr_target) in enumerate(TOOLS[:2]):
    rows.append((f"{tool}, text of katakana", ratio(kana[2 + i], kana[0]), ratio(kana[2 + i], kana[4 + i]),
                 FLOOR_TARGETS[tool], ratio(kana[2 + i], kana[1]), time_target, instr.get((tool, "kana"), ""),
                 instr_target))
rows.append(("tr with the 54 pairs, text of katakana (anchor)", ratio(kana[1], kana[0]), "", "", "", "",
             instr.get(("tr", "kana"), ""), ""))
rows.append(("pipwick, ruler mode and print lines (dd copies its output)", ratio(ruler, ruler_dd), "", "", "", "", "",
             ""))
rows.append(("start-up on empty input, against `true`", ratio(start[1], start[0]), "", "", "", "≤ 1.05", "", ""))
rows.append(("cat, Shift-JIS text (anchor)", ratio(sjis[1], sjis[0]), "", "", "", "", "", ""))
dd_mean = statistics.mean(sjis[0])
print(f"Inputs of {mib} MiB; dd bs=1024 copies the Shift-JIS text in {dd_mean:.3f} s "
      f"({int(mib) / dd_mean:.0f} MiB/s).\n")
print("| tool, input | wall time ÷ dd bs=1024, median (min–max) | ÷ I/O floor | target ÷ floor | ÷ tr | target ÷ dd "
      "| user instructions per byte | target |")
print("|---|---|---|---|---|---|---|---|")
for r in rows:
    print("| " + " | ".join(r) + " |")
print()
print(f"| peak resident memory (KiB) | {mib} MiB of input | 1 KiB of input |")
print("|---|---|---|")
for line in (work / "memory.txt").read_text().split("\n"):
    if line:
        tool, big, small = line.split()
        print(f"| {tool} | {big} | {small} |")
print()
print("| instructions per byte of Shift-JIS text, every path | CR LF | LF | target |")
print("|---|---|---|---|")
# Targets: each vector path within 1.25 times its count before its kernels
# were written once over the vector types, the portable path within 8, 6,
# 10 and 3, and LF text within 1.2 times CR LF text (the LF column's); the
# paths that came later, no higher than their first counts. Every path that
# bench/path_counts counts (every target of every build) needs its line
# here: a new one without stops the table.
PATH_TARGETS = {
    ("x86-64:avx2", "wimbrel"): "≤ 2.5", ("x86-64:avx2", "tavagar"): "≤ 1.95",
    ("x86-64:avx2", "burnetto"): "≤ 2.5", ("x86-64:avx2", "pipwick"): "≤ 1.35",
    ("x86-64:ssse3", "wimbrel"): "≤ 4.42", ("x86-64:ssse3", "tavagar"): "≤ 3.32",
    ("x86-64:ssse3", "burnetto"): "≤ 4.68", ("x86-64:ssse3", "pipwick"): "≤ 1.37",
    ("x86-64:sse2", "wimbrel"): "≤ 4.98", ("x86-64:sse2", "tavagar"): "≤ 3.29",
    ("x86-64:sse2", "burnetto"): "≤ 6.83", ("x86-64:sse2", "pipwick"): "≤ 1.37",
    ("arm64:neon", "wimbrel"): "≤ 2.9", ("arm64:neon", "tavagar"): "≤ 2.4",
    ("arm64:neon", "burnetto"): "≤ 2.9", ("arm64:neon", "pipwick"): "≤ 1.6",
    ("s390x:z14", "wimbrel"): "≤ 3.7", ("s390x:z14", "tavagar"): "≤ 2.8",
    ("s390x:z14", "burnetto"): "≤ 3.4", ("s390x:z14", "pipwick"): "≤ 1.7",
    ("s390x:z13", "wimbrel"): "≤ 4.86", ("s390x:z13", "tavagar"): "≤ 3.51",
    ("s390x:z13", "burnetto"): "≤ 5.56", ("s390x:z13", "pipwick"): "≤ 1.56",
    ("ppc64el:power9", "wimbrel"): "≤ 3.84", ("ppc64el:power9", "tavagar"): "≤ 2.66",
    ("ppc64el:power9", "burnetto"): "≤ 4.17", ("ppc64el:power9", "pipwick"): "≤ 1.75",
    ("ppc64el:power8", "wimbrel"): "≤ 4.43", ("ppc64el:power8", "tavagar"): "≤ 2.84",
    ("ppc64el:power8", "burnetto"): "≤ 5.06", ("ppc64el:power8", "pipwick"): "≤ 1.92",
    ("x86-64:portable", "wimbrel"): "≤ 8", ("x86-64:portable", "tavagar"): "≤ 6",
    ("x86-64:portable", "burnetto"): "≤ 10", ("x86-64:portable", "pipwick"): "≤ 3",
    ("arm64:portable", "wimbrel"): "≤ 8", ("arm64:portable", "tavagar"): "≤ 6",
    ("arm64:portable", "burnetto"): "≤ 10", ("arm64:portable", "pipwick"): "≤ 3",
    ("s390x:portable", "wimbrel"): "≤ 10.85", ("s390x:portable", "tavagar"): "≤ 7.96",
    ("s390x:portable", "burnetto"): "≤ 13.16", ("s390x:portable", "pipwick"): "≤ 3.31",
    ("ppc64el:portable", "wimbrel"): "≤ 7.80", ("ppc64el:portable", "tavagar"): "≤ 5.58",
    ("ppc64el:portable", "burnetto"): "≤ 8.35", ("ppc64el:portable", "pipwick"): "≤ 2.90",
}
for line in (work / "paths.txt").read_text().split("\n"):
    if line:
        tool, path, crlf, lf = line.split()
        if tool == "tr":
            target = "(anchor)"
        elif (path, tool) in PATH_TARGETS:
            target = PATH_TARGETS[(path, tool)]
        else:
            sys.exit(f"bench/table.py: the path {path} of {tool} has no target in PATH_TARGETS: give it one")
        print(f"| {tool}, {path.replace(':', ' ')} | {crlf} | {lf} | {target} |")
