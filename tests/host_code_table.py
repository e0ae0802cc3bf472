#!/usr/bin/env python3
"""host_code_table.py WIMBREL DOCUMENT: every printable ASCII byte, in
a line of its own behind a '0' (so that '#' and '@' begin no control line), through wimbrel and iconv's katakana host
code page (IBM930), read back as a Latin host reads it (IBM1047 and IBM037);
the document's table of the bytes that do not arrive as written must be
exactly the table made here, and its count of those that do the count made
here. Exits 77 (skipped) where iconv lacks one of the code pages."""
import subprocess
import sys

PAGES = ("IBM930", "IBM1047", "IBM037")


def iconv(source, target, data):
    return subprocess.run(["iconv", "-f", source, "-t", target], input=data,
                          capture_output=True, check=True).stdout


def cell(text):
    return "`" + text + "`" if text != "`" else "`` ` ``"


def main():
    wimbrel, document = sys.argv[1], sys.argv[2]
    listed = subprocess.run(["iconv", "-l"], capture_output=True, text=True).stdout
    missing = [p for p in PAGES if p + "//" not in listed.split()]
    if missing:
        print("iconv lacks " + ", ".join(missing) + ": skipped")
        return 77
    printable = [chr(b) for b in range(0x20, 0x7F)]
    text = b"".join(b"0" + c.encode() + b"\r\n" for c in printable)
    converted = subprocess.run([wimbrel], input=text, capture_output=True, check=True).stdout
    lines = converted.split(b"\r\n")[:-1]
    host = iconv("CP932", "IBM930", converted).split(b"\x0d\x25")[:-1]
    assert len(lines) == len(host) == len(printable), "one line for each byte"
    rows, kept = [], 0
    for c, line, record in zip(printable, lines, host):
        byte = record[1:]
        shown = [iconv(page, "UTF-8", byte).decode() for page in PAGES[1:]]
        if shown == [c, c]:
            kept += 1
            continue
        rows.append(f"| {cell(c)} | 0x{line[1]:02X} | 0x{byte[0]:02X} | {cell(shown[0])} | {cell(shown[1])} |")
    table = "\n".join(["| written | after `wimbrel` | host byte (IBM930) | Latin host, IBM1047 | Latin host, IBM037 |",
                       "|---|---|---|---|---|"] + rows)
    count = f"The other {kept} printable ASCII characters arrive as written on both"
    # The fifteen moved katakana codes: twelve of them would reach these
    # characters on a Latin host, and moved, none reaches an ASCII one.
    moved = [0xC3, 0xC5, 0xC6, 0xC7, 0xC8, 0xCC, 0xCD, 0xCE, 0xCF, 0xD1, 0xD2, 0xD3, 0xDB, 0xDC, 0xDD]
    text = b"".join(b"0" + bytes([k]) + b"\r\n" for k in moved)
    after = [line[1:] for line in subprocess.run([wimbrel], input=text, capture_output=True,
                                                 check=True).stdout.split(b"\r\n")[:-1]]
    def latin(sjis):
        return iconv("IBM1047", "UTF-8", iconv("CP932", "IBM930", sjis)).decode()
    before_shown = "".join(latin(bytes([k])) for k in moved)
    after_shown = [latin(a) for a in after]
    failed = False
    if [c for c in before_shown if c.isascii()] != list("mopqrstuwxy]"):
        print("the moved katakana would not reach m, o-r, s-u, w-y and ]: " + before_shown)
        failed = True
    if any(a == bytes([k]) or c.isascii() for a, k, c in zip(after, moved, after_shown)):
        print("a moved katakana code reaches an ASCII character: " + "".join(after_shown))
        failed = True
    text = open(document, encoding="utf-8").read()
    if table not in text:
        print("the document's table is not the table made here:\n" + table)
        failed = True
    if count not in text:
        print("the document does not say: " + count)
        failed = True
    return 1 if failed else 0


sys.exit(main())
