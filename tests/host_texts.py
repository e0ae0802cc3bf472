#!/usr/bin/env python3
"""host_texts.py pages OUTPUT: the Japanese manual pages installed on this
system (Debian's manpages-ja, under /usr/share/man/ja) as one CP932 DOS text,
for the exchange tests and the benchmark. Each page's source is unpacked and
converted from UTF-8 to CP932 by iconv; a page is kept where it converts
whole, holds none of the bytes that DOS text gives a meaning of its own (CR,
Ctrl-Z) or that the host takes as shift codes (SO, SI), and iconv converts its
CP932 whole to IBM930 and to IBM939; its LF become CR LF, and the pages follow
in the order of their paths. Exits 77 where there are no pages.

host_texts.py bench GENERATE MEBIBYTES OUTPUT: the benchmark's Shift-JIS text
(GENERATE sjis MEBIBYTES, bench/generate.cpp, to its last line end) made host text: every
double-byte code that IBM930 or IBM939 lacks, or that does not come back from
either as itself (the generator draws its codes from whole rows, some of them
unassigned), becomes one that does, picked by the code; lengths and every
other byte stay as they are.

Each prints what it kept and the size."""
import gzip
import os
import re
import subprocess
import sys

PAGES_DIR = "/usr/share/man/ja"
HOST_PAGES = ("IBM930", "IBM939")


def iconv(source, target, data):
    done = subprocess.run(["iconv", "-f", source, "-t", target], input=data, capture_output=True)
    return done.stdout if done.returncode == 0 else None


def page_files(top):
    found = []
    for folder, _, names in os.walk(top):
        found += [os.path.join(folder, n) for n in names
                  if n.endswith(".gz") and not os.path.islink(os.path.join(folder, n))]
    return sorted(found)


def manual_pages(top=PAGES_DIR):
    """The kept pages' text, and a line that says what was kept."""
    kept, not_cp932, controls, not_host = [], 0, 0, 0
    files = page_files(top)
    for path in files:
        pc = iconv("UTF-8", "CP932", gzip.open(path).read())
        if pc is None:
            not_cp932 += 1
        elif any(c in pc for c in b"\r\x1a\x0e\x0f"):
            controls += 1
        elif any(iconv("CP932", page, pc) is None for page in HOST_PAGES):
            not_host += 1
        else:
            kept.append(pc.replace(b"\n", b"\r\n"))
    text = b"".join(kept)
    return text, (f"{len(files)} pages: {len(kept)} kept, {not_cp932} not CP932, {controls} with CR, Ctrl-Z, "
                  f"SO or SI, {not_host} with characters that IBM930 or IBM939 lacks; {len(text)} bytes")


def bench_text(generate, mebibytes):
    """The generator's text made host text, and a line that says how."""
    here = os.path.dirname(os.path.abspath(__file__))
    sys.path.insert(0, os.path.join(here, "..", "host"))
    import make_tables  # noqa: E402

    codes, _, tables = make_tables.all_tables()

    def comes_back(page, code):
        _, host_double, _, pc_double = tables[page]
        return code in host_double and pc_double.get(host_double[code]) == code

    good = [c for c in sorted(codes) if c >= 0x100 and all(comes_back(p, c) for p in HOST_PAGES)]
    kept = set(good)
    replace = {}
    for code in range(0x8100, 0x10000):
        pair = bytes([code >> 8, code & 0xFF])
        replace[pair] = pair if code in kept else make_tables.as_bytes(good[code % len(good)])
    text = subprocess.run([generate, "sjis", str(mebibytes)], capture_output=True, check=True).stdout
    text = text[:text.rfind(b"\r\n") + 2]  # whole lines: no pair cut at the end
    # The generator writes no single byte in the lead ranges: each one there begins a pair.
    changed = [0]

    def one(match):
        pair = match.group()
        if replace[pair] != pair:
            changed[0] += 1
        return replace[pair]

    made = re.sub(rb"[\x81-\x9f\xe0-\xfc].", one, text, flags=re.S)
    return made, f"{mebibytes} MiB of the benchmark's text, {changed[0]} double-byte codes replaced"


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "pages":
        text, said = manual_pages()
        if not text:
            print("no Japanese manual pages (manpages-ja): skipped")
            return 77
    elif len(sys.argv) == 5 and sys.argv[1] == "bench":
        text, said = bench_text(sys.argv[2], int(sys.argv[3]))
    else:
        print("usage: host_texts.py pages OUTPUT | bench GENERATE MEBIBYTES OUTPUT", file=sys.stderr)
        return 2
    with open(sys.argv[-1], "wb") as f:
        f.write(text)
    print(said)
    return 0


if __name__ == "__main__":
    sys.exit(main())
