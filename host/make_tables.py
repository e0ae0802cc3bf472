#!/usr/bin/env python3
"""make_tables.py [OUTPUT]: writes the code tables that hostcode compiles in
(host/code_tables.inc by default) from the system's iconv, asking it for one
character at a time:

- CP932 to each host code page (IBM930, IBM939, IBM1390, IBM1399) and back,
  every single byte and every two-byte code;
- CP932 to UTF-32, for the characters named in messages and in the map.

A code is in a table when iconv converts it whole into exactly one character:
one byte, or a double-byte code (on the host between SO and SI, which the
tables leave out). A byte is a CP932 lead byte when iconv finds it alone to be
an incomplete character. The data is rows of 256 codes, one for each second
byte, shared where two pages have the same row; a page names its row for each
lead byte, row 0 holding no code at all."""
import ctypes
import errno
import os
import sys

PAGES = ("IBM930", "IBM939", "IBM1390", "IBM1399")
SO, SI = 0x0E, 0x0F
NO_CODE = 0xFFFF
# The host pages' substitution characters, the same in all four: iconv
# brings 0x3F back as CP932's 0x1A (both are SUB), 0xFEFE not at all.
HOST_SINGLE_SUBSTITUTE, HOST_DOUBLE_SUBSTITUTE = 0x3F, 0xFEFE

_libc = ctypes.CDLL(None, use_errno=True)
_libc.iconv_open.restype = ctypes.c_void_p
_libc.iconv_open.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
_libc.iconv.restype = ctypes.c_size_t
_libc.iconv.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_char_p), ctypes.POINTER(ctypes.c_size_t),
                        ctypes.POINTER(ctypes.c_char_p), ctypes.POINTER(ctypes.c_size_t)]
_libc.iconv_close.argtypes = [ctypes.c_void_p]
_FAILED = ctypes.c_size_t(-1).value


class Converter:
    """One iconv conversion, reset before each call."""

    def __init__(self, source, target):
        self.cd = _libc.iconv_open(target.encode(), source.encode())
        if self.cd is None or self.cd == _FAILED:
            raise OSError(f"iconv has no conversion from {source} to {target}")
        self.out = ctypes.create_string_buffer(64)

    def __call__(self, data):
        """The bytes that `data` converts to, whole and with the shift state
        closed; None where iconv finds an invalid sequence, "incomplete"
        where it finds the input ends inside a character."""
        _libc.iconv(self.cd, None, None, None, None)
        source = ctypes.create_string_buffer(data, len(data))
        in_ptr, in_left = ctypes.cast(source, ctypes.c_char_p), ctypes.c_size_t(len(data))
        out_ptr, out_left = ctypes.cast(self.out, ctypes.c_char_p), ctypes.c_size_t(len(self.out))
        done = _libc.iconv(self.cd, ctypes.byref(in_ptr), ctypes.byref(in_left),
                           ctypes.byref(out_ptr), ctypes.byref(out_left))
        if done == _FAILED:
            code = ctypes.get_errno()
            if code == errno.EINVAL:
                return "incomplete"
            if code == errno.EILSEQ:
                return None
            raise OSError(code, os.strerror(code))
        if _libc.iconv(self.cd, None, None, ctypes.byref(out_ptr), ctypes.byref(out_left)) == _FAILED:
            return None
        return self.out.raw[:len(self.out) - out_left.value]


def missing_pages():
    """The conversions this system's iconv lacks, by name."""
    missing = []
    for page in ("UTF-32BE",) + PAGES:
        try:
            Converter("CP932", page)
        except OSError:
            missing.append(page)
    return missing


def cp932_codes():
    """CP932's single bytes and two-byte codes that iconv converts to one
    character each, with that character: {code: character}."""
    to_unicode = Converter("CP932", "UTF-32BE")
    codes, leads = {}, []
    for byte in range(256):
        out = to_unicode(bytes([byte]))
        if out == "incomplete":
            leads.append(byte)
        elif out is not None and len(out) == 4:
            codes[byte] = int.from_bytes(out, "big")
    for lead in leads:
        for trail in range(256):
            out = to_unicode(bytes([lead, trail]))
            if out not in (None, "incomplete") and len(out) == 4:
                codes[lead << 8 | trail] = int.from_bytes(out, "big")
    return codes, leads


def as_bytes(code):
    return bytes([code]) if code < 0x100 else bytes([code >> 8, code & 0xFF])


def host_code(out):
    """The host code that iconv wrote for one character: a single byte, or a
    double-byte code between SO and SI; None for anything else."""
    if out is None or out == "incomplete":
        return None
    if len(out) == 1 and out[0] not in (SO, SI):
        return out[0]
    if len(out) == 4 and out[0] == SO and out[3] == SI and SO not in out[1:3] and SI not in out[1:3]:
        return out[1] << 8 | out[2]
    raise ValueError(f"iconv wrote {out.hex()} for one character")


def page_tables(page, codes, leads):
    """The page's four tables: {CP932 byte: host byte}, {CP932 code: host
    double-byte code}, {host byte: CP932 code}, {host code: CP932 code}."""
    to_host, to_pc = Converter("CP932", page), Converter(page, "CP932")
    host_single, host_double, pc_single, pc_double = {}, {}, {}, {}
    for code in codes:
        host = host_code(to_host(as_bytes(code)))
        if host is None:
            continue
        if (code < 0x100) != (host < 0x100):
            raise ValueError(f"{page}: CP932 0x{code:X} becomes host 0x{host:X} of another width")
        (host_single if code < 0x100 else host_double)[code] = host

    def pc_code(out, host):
        if out is None or out == "incomplete":
            return None
        if len(out) == 1 or (len(out) == 2 and out[0] in leads):
            return int.from_bytes(out, "big")
        raise ValueError(f"{page}: host 0x{host:X} becomes {out.hex()}, not one CP932 character")

    for byte in range(256):
        if byte not in (SO, SI):
            code = pc_code(to_pc(bytes([byte])), byte)
            if code is not None:
                pc_single[byte] = code
    for lead in range(256):
        for trail in range(256):
            if SO in (lead, trail) or SI in (lead, trail):
                continue
            code = pc_code(to_pc(bytes([SO, lead, trail, SI])), lead << 8 | trail)
            if code is not None:
                pc_double[lead << 8 | trail] = code
    return host_single, host_double, pc_single, pc_double


def rows_of(table):
    """{lead byte: tuple of the 256 codes under it} for a table of two-byte codes."""
    rows = {}
    for code, value in table.items():
        rows.setdefault(code >> 8, [NO_CODE] * 256)[code & 0xFF] = value
    return {lead: tuple(row) for lead, row in rows.items()}


def byte_table(table, empty):
    return [table.get(b, empty) for b in range(256)]


def hex_rows(values, width, per_line, indent):
    lines = []
    for start in range(0, len(values), per_line):
        cells = ", ".join(f"0x{v:0{width}X}" for v in values[start:start + per_line])
        lines.append(f"{indent}{cells},  // 0x{start:02X}")
    return lines


def source(codes, leads, pages):
    """The C++ text of the tables."""
    out = ["// Code tables of the host code pages and of CP932, made by host/make_tables.py",
           "// from the system's iconv, one character at a time. Do not edit: run the script.",
           "// Included by host/code_page.h, which declares the types.",
           ""]
    # The rows of two-byte codes, shared between the pages and the two ways.
    row_numbers = {tuple([NO_CODE] * 256): 0}
    row_names = ["no code"]
    page_rows = []
    for page, (_, host_double, _, pc_double) in pages.items():
        chosen = []
        for table, what in ((host_double, f"CP932 to {page}"), (pc_double, f"{page} to CP932")):
            by_lead = [0] * 256
            for lead, row in sorted(rows_of(table).items()):
                if row not in row_numbers:
                    row_numbers[row] = len(row_names)
                    row_names.append(f"{what}, lead byte 0x{lead:02X}")
                by_lead[lead] = row_numbers[row]
            chosen.append(by_lead)
        page_rows.append(chosen)
    out.append(f"inline constexpr std::array<CodeRow, {len(row_names)}> CODE_ROWS{{{{")
    for row, number in sorted(row_numbers.items(), key=lambda item: item[1]):
        out.append(f"    // {number}: {row_names[number]}")
        out.append("    {{")
        out += hex_rows(row, 4, 16, "        ")
        out.append("    }},")
    out.append("}};")
    out.append("")

    # CP932 to Unicode: single bytes, then a row for each lead byte.
    out.append("// CP932 single bytes to Unicode, 0 where CP932 has no character.")
    out.append("inline constexpr std::array<char32_t, 256> CP932_SINGLE_UNICODE{{")
    out += hex_rows(byte_table({c: u for c, u in codes.items() if c < 0x100}, 0), 4, 16, "    ")
    out.append("}};")
    out.append("")
    unicode_rows = {}
    for code, char in codes.items():
        if code >= 0x100:
            unicode_rows.setdefault(code >> 8, [0] * 256)[code & 0xFF] = char
    lead_row = [0] * 256
    for number, lead in enumerate(sorted(unicode_rows), start=1):
        lead_row[lead] = number
    out.append("// CP932 two-byte codes to Unicode: a row of second bytes for each lead byte")
    out.append("// (row 0: not a lead byte), 0 where CP932 has no character.")
    out.append(f"inline constexpr std::array<UnicodeRow, {len(unicode_rows) + 1}> CP932_UNICODE_ROWS{{{{")
    out.append("    {},")
    for lead in sorted(unicode_rows):
        out.append(f"    // lead byte 0x{lead:02X}")
        out.append("    {{")
        out += hex_rows(unicode_rows[lead], 4, 16, "        ")
        out.append("    }},")
    out.append("}};")
    out.append("inline constexpr std::array<std::uint8_t, 256> CP932_UNICODE_ROW{{")
    out += hex_rows(lead_row, 2, 16, "    ")
    out.append("}};")
    out.append("")

    out.append(f"inline constexpr std::array<CodePage, {len(pages)}> CODE_PAGES{{{{")
    for (page, (host_single, _, pc_single, _)), (host_rows, pc_rows) in zip(pages.items(), page_rows):
        out.append("    {")
        out.append(f'        "{page}",')
        for name, values, width in (("host_single: by CP932 byte", byte_table(host_single, NO_CODE), 4),
                                    ("pc_single: by host byte", byte_table(pc_single, NO_CODE), 4),
                                    ("host_rows: by CP932 lead byte", host_rows, 2),
                                    ("pc_rows: by host lead byte", pc_rows, 2)):
            out.append(f"        // {name}")
            out.append("        {{")
            out += hex_rows(values, width, 16, "            ")
            out.append("        }},")
        out.append(f"        0x{HOST_SINGLE_SUBSTITUTE:02X}, 0x{HOST_DOUBLE_SUBSTITUTE:04X},")
        out.append("    },")
    out.append("}};")
    return "\n".join(out) + "\n"


def all_tables():
    codes, leads = cp932_codes()
    return codes, leads, {page: page_tables(page, codes, leads) for page in PAGES}


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    output = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "code_tables.inc")
    missing = missing_pages()
    if missing:
        print("make_tables.py: iconv lacks " + ", ".join(missing), file=sys.stderr)
        return 1
    text = source(*all_tables())
    with open(output, "w", encoding="ascii", newline="\n") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
