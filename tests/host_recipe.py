#!/usr/bin/env python3
"""host_recipe.py BINDIR SOURCE: the exchange recipe of SOURCE/docs/host-recipe.md (the
commands of its section "Records that keep their columns", as they are shown
there) run on the bundled sample/memo.txt, for both Japanese host code pages,
IBM930 and IBM939:

- the recipe's command to the host reports status 0, and every record on the
  host has the length it has after burnetto, but the last one, a run of
  double-byte characters at the very end of the input, which is one byte longer;
- iconv alone brings the memo back byte for byte; widening the shift codes first
  brings burnetto's form back, with one space behind the run at the end;
- a character with more than one code in CP932 comes back under the code the
  README names: its JIS code, else its NEC row 13 code, else its IBM extension
  code, never its NEC-selected IBM extension code;
- a character that the host code page lacks (0x8740, and 0xFA55 for IBM930) makes
  the recipe report a status other than 0, as does 0xFA55 on IBM939's way back.

Exits 77 (skipped) where iconv lacks one of the code pages."""
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from examples import examples, markdown_blocks  # noqa: E402

PAGES = ("IBM930", "IBM939")
SECTION = "## Records that keep their columns"


def recipe(readme):
    """The section's commands: making the PC form, sending it, and the two ways back."""
    text = open(readme, encoding="utf-8").read()
    start = text.index(SECTION)
    end = text.find("\n#", start + len(SECTION))
    # Distinct commands: the command to the host is shown twice, once failing.
    commands = list(dict.fromkeys(c for c, _ in examples(markdown_blocks(text[start:end]))))

    def one(pattern):
        found = [c for c in commands if re.search(pattern, c)]
        assert len(found) == 1, f"one command of the recipe matches {pattern}: {found}"
        return found[0]

    make = one(r"^burnetto < sample/records\.txt > pc\.txt$")
    send = one(r"-t IBM930 pc\.txt .*> host\.dat")
    # The ways back, without the comparison that the README makes of them.
    back_text = one(r"^iconv -f IBM930 .*host\.dat \| cmp - sample/records\.txt").split(" | cmp ")[0]
    back_records = one(r"^LC_ALL=C sed .* host\.dat \| iconv -f IBM930 .*\| cmp - pc\.txt").split(" | cmp ")[0]
    return make, send, back_text, back_records


class Runner:
    def __init__(self, bindir, work):
        self.work = work
        self.env = dict(os.environ, PATH=os.path.abspath(bindir) + os.pathsep + os.environ["PATH"],
                        LC_ALL="C.UTF-8")

    def run(self, command, page, source):
        """Runs a recipe command for `page` with the PC text `source` in
        place of the sample; gives (standard output, standard error)."""
        command = command.replace("IBM930", page).replace("sample/records.txt", source)
        done = subprocess.run(["bash", "-c", command], cwd=self.work, env=self.env, capture_output=True)
        return done.stdout, done.stderr

    def file(self, name):
        return open(os.path.join(self.work, name), "rb").read()

    def status(self, output):
        """The status that the recipe's command to the host reports, its last line."""
        lines = output.decode().splitlines()
        shown = re.fullmatch(r"status (\d+)", lines[-1]) if lines else None
        assert shown, f"the recipe reports its status in its last line: {output!r}"
        return int(shown.group(1))


def cp932_codes():
    """The double-byte codes of CP932 outside its user-defined rows, each with
    the character that iconv gives for it."""
    codes = []
    for lead in [*range(0x81, 0xA0), *range(0xE0, 0xF0), *range(0xFA, 0xFD)]:
        for trail in [*range(0x40, 0x7F), *range(0x80, 0xFD)]:
            try:
                bytes([lead, trail]).decode("cp932")
                codes.append(bytes([lead, trail]))
            except UnicodeDecodeError:
                pass
    chars = subprocess.run(["iconv", "-f", "CP932", "-t", "UTF-8"], input=b"\n".join(codes),
                           capture_output=True, check=True).stdout.decode().split("\n")
    assert len(chars) == len(codes), "one character for each code"
    return zip(codes, chars)


def place(code):
    """0 for a JIS code, 1 for NEC row 13, 2 for the IBM extension, 3 for the NEC-selected one."""
    lead = code[0]
    return 1 if lead == 0x87 else 3 if lead in (0xED, 0xEE) else 2 if lead >= 0xFA else 0


def main():
    bindir, source = sys.argv[1], sys.argv[2]
    listed = subprocess.run(["iconv", "-l"], capture_output=True, text=True).stdout.split()
    missing = [p for p in ("CP932",) + PAGES if p + "//" not in listed]
    if missing:
        print("iconv lacks " + ", ".join(missing) + ": skipped")
        return 77
    make, send, back_text, back_records = recipe(os.path.join(source, "docs", "host-recipe.md"))
    memo = open(os.path.join(source, "sample", "memo.txt"), "rb").read()
    # The sample holds what it is there for.
    wanted = "― ¢ £ ¬ № ～ － ㈱ ｼﾞｮｳｷ".split() + ["\r\n\r\n"]
    absent = [w for w in wanted if w.encode("cp932") not in memo]
    assert not absent and not memo.endswith(b"\n"), f"memo.txt lacks {absent} or ends in a line end"

    by_char = {}
    for code, char in cp932_codes():
        by_char.setdefault(char, []).append(code)
    lacking = {"\uffe4"}  # ￤, 0xEEFA and 0xFA55: tried below
    doubles = [sorted(codes, key=place) for char, codes in sorted(by_char.items())
               if len(codes) > 1 and char not in lacking]
    assert all(place(c[0]) < place(c[1]) for c in doubles), "no two codes of one character in one place"
    double_text = b"".join(code + b"\r\n" for codes in doubles for code in codes)
    double_back = b"".join(codes[0] + b"\r\n" for codes in doubles for _ in codes)
    print(f"{len(doubles)} characters with more than one code, {sum(map(len, doubles))} codes")

    failures = []

    def check(condition, what):
        if not condition:
            failures.append(what)
            print("FAILED: " + what)

    work = tempfile.mkdtemp()
    try:
        os.symlink(os.path.join(os.path.abspath(source), "sample"), os.path.join(work, "sample"))
        runner = Runner(bindir, work)
        cases = {"memo.txt": memo, "doubles.txt": double_text, "circled.txt": memo + b"\r\n\x87\x40\r\n",
                 "bar.txt": b"\xfa\x55\r\n"}
        for name, text in cases.items():
            with open(os.path.join(work, name), "wb") as f:
                f.write(text)
        for page in PAGES:
            def send_status(name):
                out, err = runner.run(make, page, name)
                assert not out and not err, f"{make}: {out!r} {err!r}"
                out, err = runner.run(send, page, name)
                return runner.status(out), err

            status, err = send_status("memo.txt")
            check(status == 0 and not err, f"{page}: the memo goes to the host: status {status}, {err!r}")
            pc, host = runner.file("pc.txt"), runner.file("host.dat")
            pc_records, host_records = pc.split(b"\r\n"), host.split(b"\x0d\x25")
            check([len(r) for r in host_records] == [len(r) for r in pc_records[:-1]] + [len(pc_records[-1]) + 1]
                  and host.endswith(b"\x0f"),
                  f"{page}: record lengths, PC {[len(r) for r in pc_records]}, host {[len(r) for r in host_records]}")
            check(runner.run(back_text, page, "memo.txt") == (memo, b""), f"{page}: iconv alone brings the memo back")
            check(runner.run(back_records, page, "memo.txt") == (pc + b" ", b""),
                  f"{page}: widened shift codes bring burnetto's form back, and a space behind the last run")

            status, err = send_status("doubles.txt")
            check(status == 0 and not err, f"{page}: the doubled codes go to the host: status {status}, {err!r}")
            back, err = runner.run(back_text, page, "doubles.txt")
            check(back == double_back and not err, f"{page}: each doubled code comes back under its first place")

            status, err = send_status("circled.txt")
            check(status != 0 and b"iconv: " in err, f"{page}: 0x8740 fails the recipe: status {status}, {err!r}")
            status, err = send_status("bar.txt")
            if page == "IBM930":
                check(status != 0, f"{page}: 0xFA55 fails the recipe: status {status}")
            else:
                back, err = runner.run(back_text, page, "bar.txt")
                check(status == 0 and b"iconv: " in err, f"{page}: 0xFA55 goes to the host and fails the way back")
    finally:
        subprocess.run(["rm", "-rf", work], check=True)
    print(f"the recipe on sample/memo.txt to {' and '.join(PAGES)}: {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
