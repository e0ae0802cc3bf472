#!/usr/bin/env python3
"""fuzz/big_seeds.py TARGET DIR: writes seeds longer than a read-ahead span
(16 KiB) into DIR for the fuzz target TARGET (wimbrel, burnetto, pipwick or
fault), so that the fuzzer starts from inputs that cross the spans, the
1024-byte blocks and standard output's 64 KiB buffer. One seed of even
length (standard input a regular file, read ahead) and one of odd length
(a pipe) for each head byte; the same bytes at every run."""
import random
import sys


def text(rng, size):
    """Shift-JIS text in CR LF lines: letters, brackets, pairs, katakana,
    now and then a control line, a lone CR, a bare LF, a NUL."""
    out = bytearray()
    while len(out) < size:
        if rng.random() < 0.03:
            out += rng.choice([b"#", b"@", b"@ab,cd,e"]) + b"\r\n"
        for _ in range(rng.randrange(90)):
            r = rng.random()
            if r < 0.25:
                out += bytes([rng.randrange(0x81, 0xA0), rng.randrange(0x40, 0xFD)])
            elif r < 0.30:
                out += bytes([rng.randrange(0xE0, 0xFD), rng.randrange(0x40, 0xFD)])
            elif r < 0.40:
                out.append(rng.randrange(0xA1, 0xE0))
            elif r < 0.41:
                out.append(rng.choice([0x0D, 0x0A, 0x00, 0x09]))
            else:
                out += rng.choice([b"abcdefghijklmnopqrstuvwxyz", b"[]", b" 0123,", b"ABC"])[:rng.randrange(1, 6)]
        out += b"\r\n"
    return bytes(out[:size])


def heads(target):
    """The bytes in front of the text that choose each target's read size,
    argument, tool or fault."""
    if target == "fault":
        # every tool and fault, the fault at a request past the first span
        return [bytes([tool, fault, 20]) for tool, fault in ((0, 6), (4, 1), (5, 9), (6, 2), (2, 3), (7, 8))]
    if target == "pipwick":
        return [b"\x00", b"\x05"]
    return [b"\x00", b"\x01", b"\x25"]


def main():
    target, folder = sys.argv[1], sys.argv[2]
    rng = random.Random(target)
    for n, head in enumerate(heads(target)):
        for size in (40000, 40001):
            body = text(rng, size - len(head))
            if target == "fault" and head[0] == 2:
                body = b"-R20 -L3\n" + body[9:]  # pipwick's options on the first line
            with open(f"{folder}/big-{n}-{size}", "wb") as f:
                f.write(head + body)


main()
