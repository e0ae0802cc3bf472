#!/usr/bin/env python3
"""make_map.py [OUTPUT]: writes the example map of hostcode
(host/maps/not_in_ibm930_939.map by default): a line for each CP932
character that IBM930 or IBM939 has no code for, replaced by its Unicode
compatibility form (NFKC) where CP932 has that form and both pages have
codes for all of it; the others are listed as comments. The codes come
from the system's iconv, as host/make_tables.py asks it; the map is CP932
text with CR LF line ends."""
import os
import sys
import unicodedata

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_tables  # noqa: E402

MAP_PAGES = ("IBM930", "IBM939")


def code_text(code):
    return f"0x{code:04X}" if code >= 0x100 else f"0x{code:02X}"


def to_cp932(text, codes_of):
    """CP932 bytes of `text`, or None where CP932 lacks a character of it."""
    out = b""
    for char in text:
        code = codes_of.get(ord(char))
        if code is None:
            return None
        out += make_tables.as_bytes(code)
    return out


def quoted(pc_text, leads):
    """PC text in double quotes, its single-byte \\ and " escaped (a
    double-byte character's second byte may be 0x5C, and stays as it is)."""
    out, i = b'"', 0
    while i < len(pc_text):
        width = 2 if pc_text[i] in leads else 1
        char = pc_text[i:i + width]
        out += b"\\" + char if char in (b"\\", b'"') else char
        i += width
    return out + b'"'


def map_lines(codes, leads, pages):
    """The map's lines (bytes, without line ends)."""
    host = {page: {**pages[page][0], **pages[page][1]} for page in MAP_PAGES}
    # Each character under its first code, as iconv converts it to CP932.
    codes_of = {}
    for code in sorted(codes):
        codes_of.setdefault(codes[code], code)
    lacking = [c for c in sorted(codes) if any(c not in host[page] for page in MAP_PAGES)]
    lines = [b"# Replacements for the CP932 characters that IBM930 or IBM939 has no code for,",
             b"# for hostcode --map: each becomes its Unicode compatibility form (NFKC) where",
             b"# CP932 and both pages have codes for all of that form; the others are in",
             b"# comments at the end, for a site to choose its own replacement.",
             b"# Made by host/make_map.py from the system's iconv: run it, do not edit.",
             b""]
    left = []
    for code in lacking:
        char = chr(codes[code])
        name = unicodedata.name(char, f"U+{ord(char):04X}")
        only = [page for page in MAP_PAGES if code not in host[page]]
        where = f" (not in {only[0]})" if len(only) == 1 else ""
        form = unicodedata.normalize("NFKC", char)
        pc_form = to_cp932(form, codes_of) if form != char else None
        usable = pc_form is not None and all(
            c in host[page] for c in (codes_of[ord(f)] for f in form) for page in MAP_PAGES)
        comment = f"# {code_text(code)} {name}{where}".encode()
        if usable:
            lines.append(make_tables.as_bytes(code) + b"\t" + quoted(pc_form, leads) + b"\t" + comment)
        elif form == char:
            left.append((code, comment + b": no compatibility form"))
        else:
            shown = " ".join(f"U+{ord(f):04X}" for f in form)
            why = "CP932 has no code" if pc_form is None else "a page has no code"
            left.append((code, comment + f": its form {shown}, which {why} for".encode()))
    lines.append(b"")
    lines.append(b"# No replacement:")
    lines += [b"#\t" + make_tables.as_bytes(code) + b"\t" + comment[2:] for code, comment in left]
    return lines


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    output = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "maps", "not_in_ibm930_939.map")
    missing = make_tables.missing_pages()
    if missing:
        print("make_map.py: iconv lacks " + ", ".join(missing), file=sys.stderr)
        return 1
    codes, leads, pages = make_tables.all_tables()
    os.makedirs(os.path.dirname(os.path.abspath(output)), exist_ok=True)
    with open(output, "wb") as f:
        f.write(b"".join(line + b"\r\n" for line in map_lines(codes, leads, pages)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
