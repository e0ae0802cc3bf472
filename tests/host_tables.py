#!/usr/bin/env python3
"""host_tables.py DUMP SOURCE: the code tables compiled into hostcode (as
DUMP, tests/host_table_dump.cpp, writes them through the program's lookups)
against this system's iconv:

- host/make_tables.py run afresh writes SOURCE/host/code_tables.inc byte for byte;
- the tables hold every CP932 code that iconv converts to each page, one
  character at a time, and nothing else; each host code, every host code
  that iconv converts back, and CP932's characters in Unicode, as iconv has them;
- the iconv command, on every code of a table one a line, writes what the
  tables give, to the host and back: the codes that it brings back as other
  codes are exactly those whose host code the tables take back to another.

Exits 77 (skipped) where iconv lacks CP932 or one of the pages."""
import collections
import os
import subprocess
import sys
import tempfile


def dump_tables(dump):
    """{page: {"host": {code: host}, "pc": {host: code}}}, {code: character}."""
    pages = collections.defaultdict(lambda: {"host": {}, "pc": {}, "substitutes": None})
    unicode = {}
    for line in subprocess.run([dump], capture_output=True, check=True, text=True).stdout.splitlines():
        words = line.split()
        if words[0] == "unicode":
            unicode[int(words[1], 16)] = int(words[2], 16)
        elif words[1] == "substitutes":
            pages[words[0]]["substitutes"] = (int(words[2], 16), int(words[3], 16))
        elif words[1] == "pc":
            # a host single byte as two digits, a double-byte code as four
            pages[words[0]]["pc"][(len(words[2]) == 4, int(words[2], 16))] = int(words[3], 16)
        else:
            pages[words[0]]["host"][int(words[2], 16)] = int(words[3], 16)
    return pages, unicode


def as_bytes(code):
    return bytes([code]) if code < 0x100 else bytes([code >> 8, code & 0xFF])


def host_bytes(code, double):
    return bytes([0x0E, code >> 8, code & 0xFF, 0x0F]) if double else bytes([code])


def iconv(source, target, data):
    done = subprocess.run(["iconv", "-f", source, "-t", target], input=data, capture_output=True)
    return done.stdout if done.returncode == 0 else None


MAP = "host/maps/not_in_ibm930_939.map"


def check_map(path, cp932, pages, check):
    """The example map names, once each, every CP932 code that IBM930 or
    IBM939 lacks, and nothing else; each replacement it gives (PC text in
    quotes, on a line that is no comment) goes to both pages with the iconv
    command."""
    lacking = {c for c in cp932 if any(c not in pages[page]["host"] for page in ("IBM930", "IBM939"))}
    named, replacements = [], []
    for line in open(path, "rb").read().split(b"\r\n")[:-1]:
        fields = line.split(b"\t")
        if line.startswith(b"#\t"):
            named.append(fields[1])
        elif line and not line.startswith(b"#"):
            named.append(fields[0])
            check(fields[1].startswith(b'"') and fields[1].endswith(b'"') and fields[2].startswith(b"# "),
                  f"map: a replacement in quotes and a comment: {line!r}")
            replacements.append(fields[1][1:-1])
    check(sorted(named) == sorted(as_bytes(c) for c in lacking),
          f"the map names the {len(lacking)} codes that IBM930 or IBM939 lacks, once each")
    text = b"".join(r + b"\n" for r in replacements)
    check(all(iconv("CP932", page, text) is not None for page in ("IBM930", "IBM939")),
          f"the map's {len(replacements)} replacements go to IBM930 and IBM939")


def main():
    dump, source = sys.argv[1], sys.argv[2]
    sys.path.insert(0, os.path.join(source, "host"))
    import make_tables  # noqa: E402

    missing = make_tables.missing_pages()
    if missing:
        print("iconv lacks " + ", ".join(missing) + ": skipped")
        return 77
    failures = []

    def check(condition, what):
        if not condition:
            failures.append(what)
            print("FAILED: " + what)

    with tempfile.TemporaryDirectory() as work:
        for script, made in (("make_tables.py", "host/code_tables.inc"), ("make_map.py", MAP)):
            fresh = os.path.join(work, os.path.basename(made))
            subprocess.run([sys.executable, os.path.join(source, "host", script), fresh], check=True)
            check(open(fresh, "rb").read() == open(os.path.join(source, made), "rb").read(),
                  f"{made} is what host/{script} makes now")

    pages, unicode = dump_tables(dump)
    codes, _, expected = make_tables.all_tables()
    check(unicode == {c: u for c, u in codes.items() if c != 0}, "CP932 to Unicode as iconv has it")
    for page in make_tables.PAGES:
        host_single, host_double, pc_single, pc_double = expected[page]
        tables = pages[page]
        check(tables["host"] == {**host_single, **host_double},
              f"{page}: the CP932 codes that iconv converts, each to iconv's host code")
        check(tables["pc"] == {**{(False, b): c for b, c in pc_single.items()},
                               **{(True, h): c for h, c in pc_double.items()}},
              f"{page}: the host codes that iconv converts back, each to iconv's CP932 code")
        check(tables["substitutes"] == (0x3F, 0xFEFE), f"{page}: substitution characters 0x3F and 0xFEFE")

        # The iconv command on a text of every code of the table, one a line
        # (but LF, the line end, which becomes the host's 0x25): on the
        # host, each line is that code's host code, between SO and SI when
        # double; back, each line is the code the tables take it back to.
        text = [c for c in sorted(tables["host"]) if c != 0x0A]
        host_codes = [tables["host"][c] for c in text]
        on_host = iconv("CP932", page, b"".join(as_bytes(c) + b"\n" for c in text))
        check(on_host == b"".join(host_bytes(h, c >= 0x100) + b"\x25" for c, h in zip(text, host_codes)),
              f"{page}: iconv sends {len(text)} codes to the host as the tables do")
        kept = [tables["pc"].get((c >= 0x100, h)) for c, h in zip(text, host_codes)]
        returning = [(h, c >= 0x100, k) for c, h, k in zip(text, host_codes, kept) if k is not None]
        back = iconv(page, "CP932", b"".join(host_bytes(h, double) + b"\x25" for h, double, _ in returning))
        check(back == b"".join(as_bytes(k) + b"\n" for _, _, k in returning),
              f"{page}: iconv brings {len(returning)} codes back as the tables do")
        lost = [(h, c >= 0x100) for c, h, k in zip(text, host_codes, kept) if k is None]
        check(all(iconv(page, "CP932", host_bytes(h, double)) is None for h, double in lost),
              f"{page}: iconv brings back none of the host codes {[f'0x{h:X}' for h, _ in lost]}")
        others = [(c, k) for c, k in zip(text, kept) if k is not None and k != c]
        print(f"{page}: {len(text) + 1} CP932 codes to the host, {len(others)} of them come back as others "
              f"({sum(c < 0x100 for c, _ in others)} single bytes, {len(lost)} not at all)")
    check_map(os.path.join(source, MAP), unicode, pages, check)
    print(f"the tables and the map against iconv: {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
