#!/usr/bin/env python3
"""host_exchange.py HOSTCODE BURNETTO SOURCE GENERATE: hostcode byte for byte
against the exchange recipe it replaces, on the bundled samples
(SOURCE/sample/*.txt), 4 MiB of the benchmark's text and the Japanese manual
pages (tests/host_texts.py says how each is made), to IBM930 and IBM939:

- to the host with --reserved, burnetto's form: what the recipe writes,
  burnetto | iconv -f CP932 -t PAGE | LC_ALL=C sed 's/\\x40\\x0e/\\x0e/g; s/\\x0f\\x40/\\x0f/g';
- to the host without it, the PC text: what iconv -f CP932 -t PAGE writes;
- back (--from) from iconv's host text: the PC text again, as iconv brings it back;
- back with --reserved from the recipe's host text: what the recipe's way
  back writes (SO and SI widened to a space each, then iconv -f PAGE -t CP932).

Each with status 0 and nothing on standard error. And --check, to each of
the four pages, on a text of every CP932 code, reports exactly the codes that
iconv brings back as others or not at all. To the host, each from
standard input read from a file and from a pipe, and from a named file with
-o; back, from a file; always to a file. Exits 77 (skipped) where iconv
lacks CP932 or a page; the manual pages are left out, with a line that says
so, where manpages-ja is not installed."""
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import host_texts  # noqa: E402

PAGES = ("IBM930", "IBM939")
FUSE = r"LC_ALL=C sed 's/\x40\x0e/\x0e/g; s/\x0f\x40/\x0f/g'"
WIDEN = r"LC_ALL=C sed 's/\x0e/\x40\x0e/g; s/\x0f/\x0f\x40/g'"


def shell(command, work):
    """Standard output of a bash pipeline under pipefail, or None where it fails."""
    done = subprocess.run(["bash", "-c", "set -o pipefail; " + command], cwd=work, capture_output=True)
    return done.stdout if done.returncode == 0 else None


def first_difference(a, b):
    n = next((i for i, (x, y) in enumerate(zip(a, b)) if x != y), min(len(a), len(b)))
    return f"first difference at byte {n} of {len(a)} and {len(b)}: {a[n:n + 12]!r} against {b[n:n + 12]!r}"


class Hostcode:
    def __init__(self, program, work):
        self.program, self.work = program, work

    def run(self, args, source, feed):
        """hostcode's output (status, output, standard error) with the input
        file `source` given on standard input from the file itself ("file"),
        through a pipe ("pipe"), or by name with -o ("name"); the output is a file."""
        out = os.path.join(self.work, "hostcode.out")
        if os.path.exists(out):
            os.remove(out)
        with open(source, "rb") as data:
            if feed == "name":
                done = subprocess.run([self.program, *args, "-o", out, source], stdin=subprocess.DEVNULL,
                                      capture_output=True)
            else:
                with open(out, "wb") as written:
                    if feed == "file":
                        done = subprocess.run([self.program, *args], stdin=data, stdout=written,
                                              stderr=subprocess.PIPE)
                    else:
                        done = subprocess.run([self.program, *args], input=data.read(), stdout=written,
                                              stderr=subprocess.PIPE)
        output = open(out, "rb").read() if os.path.exists(out) else b""
        return done.returncode, output, done.stderr


def check_lines(hostcode, work, check):
    """--check on a text of every CP932 code, one a line (but the bytes that
    hostcode treats itself: CR, LF, Ctrl-Z, SO, SI), to each page: the lines
    it reports are exactly those of the codes that iconv, one character at a
    time, converts to no host code, or brings back as another code or not at all."""
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "host"))
    import make_tables  # noqa: E402

    codes, _, tables = make_tables.all_tables()
    text = [c for c in sorted(codes) if c not in (0x0A, 0x0D, 0x1A, 0x0E, 0x0F)]
    source = os.path.join(work, "every_code.txt")
    with open(source, "wb") as f:
        f.write(b"".join(make_tables.as_bytes(c) + b"\r\n" for c in text))
    for page in ("IBM930", "IBM939", "IBM1390", "IBM1399"):
        host_single, host_double, pc_single, pc_double = tables[page]

        def back(code):
            host = (host_single if code < 0x100 else host_double).get(code)
            return None if host is None else (pc_single if code < 0x100 else pc_double).get(host)

        expected = {line for line, code in enumerate(text, start=1) if back(code) != code}
        done = subprocess.run([hostcode, f"--to={page}", "--check", source], capture_output=True)
        reported = {int(line.split(b":")[2]) for line in done.stderr.splitlines()
                    if line.startswith(b"hostcode: " + source.encode() + b":")}
        check(done.returncode == 1 and reported == expected,
              f"--to={page} --check reports the {len(expected)} codes that would not come back as they are: "
              f"status {done.returncode}, {len(reported)} reported, not {sorted(reported - expected)[:5]}, "
              f"missing {sorted(expected - reported)[:5]}")
        print(f"--check, {page}: {len(text)} codes, {len(expected)} would not come back as they are")


def main():
    hostcode, burnetto, source, generate = (os.path.abspath(a) for a in sys.argv[1:5])
    listed = subprocess.run(["iconv", "-l"], capture_output=True, text=True).stdout.split()
    missing = [p for p in ("CP932",) + PAGES if p + "//" not in listed]
    if missing:
        print("iconv lacks " + ", ".join(missing) + ": skipped")
        return 77
    failures = []

    def check(condition, what):
        if not condition:
            failures.append(what)
            print("FAILED: " + what)

    work = tempfile.mkdtemp()
    try:
        texts = {}
        sample = os.path.join(source, "sample")
        for name in sorted(os.listdir(sample)):
            if name.endswith(".txt"):
                texts["sample/" + name] = open(os.path.join(sample, name), "rb").read()
        texts["the benchmark's text"], said = host_texts.bench_text(generate, 4)
        print(said)
        pages, said = host_texts.manual_pages()
        print(said)
        if pages:
            texts["the Japanese manual pages"] = pages
        else:
            print("the Japanese manual pages (manpages-ja) are not installed: left out")

        check_lines(hostcode, work, check)
        run = Hostcode(hostcode, work)
        for number, (name, text) in enumerate(texts.items()):
            pc = os.path.join(work, f"{number}.txt")
            with open(pc, "wb") as f:
                f.write(text)
            reserved = shell(f"'{burnetto}' < {number}.txt", work)
            with open(os.path.join(work, f"{number}.pc"), "wb") as f:
                f.write(reserved)
            for page in PAGES:
                recipe = shell(f"iconv -f CP932 -t {page} {number}.pc | {FUSE}", work)
                plain = shell(f"iconv -f CP932 -t {page} {number}.txt", work)
                check(recipe is not None and plain is not None, f"{name}: iconv converts it to {page}")
                if recipe is None or plain is None:
                    continue
                for args, feed_text, expected, what in (
                        ([f"--to={page}", "--reserved"], f"{number}.pc", recipe, "the recipe's host text"),
                        ([f"--to={page}"], f"{number}.txt", plain, "iconv's host text")):
                    for feed in ("file", "pipe", "name"):
                        status, output, err = run.run(args, os.path.join(work, feed_text), feed)
                        check(status == 0 and not err, f"{name}: {' '.join(args)} ({feed}): status {status}, {err!r}")
                        check(output == expected, f"{name}: {' '.join(args)} ({feed}) writes {what}: "
                              + first_difference(output, expected))
                host_plain = os.path.join(work, f"{number}.{page}")
                host_recipe = os.path.join(work, f"{number}.{page}.recipe")
                with open(host_plain, "wb") as f:
                    f.write(plain)
                with open(host_recipe, "wb") as f:
                    f.write(recipe)
                for args, host, expected, what in (
                        ([f"--from={page}"], host_plain, shell(f"iconv -f {page} -t CP932 {number}.{page}", work),
                         "iconv's way back"),
                        ([f"--from={page}", "--reserved"], host_recipe,
                         shell(f"{WIDEN} {number}.{page}.recipe | iconv -f {page} -t CP932", work),
                         "the recipe's way back")):
                    status, output, err = run.run(args, host, "file")
                    check(status == 0 and not err, f"{name}: {' '.join(args)}: status {status}, {err!r}")
                    check(expected is not None and output == expected,
                          f"{name}: {' '.join(args)} writes {what}: " + first_difference(output, expected or b""))
                    if what == "iconv's way back":
                        check(output == text, f"{name}: {page} and back is the text again: "
                              + first_difference(output, text))
            print(f"{name}: {len(text)} bytes, to {' and '.join(PAGES)} and back")
    finally:
        subprocess.run(["rm", "-rf", work], check=True)
    print(f"hostcode against the recipe and iconv: {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
