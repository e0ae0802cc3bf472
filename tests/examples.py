#!/usr/bin/env python3
"""examples.py BINDIR[:BINDIR...] SOURCE FILE...: runs every example shown in the
README and the manual pages, and compares what it writes with what is shown,
byte for byte.

examples.py --cmd EMULATOR BINDIR SOURCE FILE...: runs the Windows examples
instead, the "C:\\> command" lines, each with EMULATOR's cmd /c in a folder
that holds the sample/ and the programs (.exe) of BINDIR; what they write
is compared with its CR LF line ends as LF.

An example is a line "$ command" in a fenced block of a Markdown file or in a
.Bd -literal display of a page, followed by the lines it writes, up to the
next "$ " line or the end of the block; a command line that ends in "|" or "\\"
goes on in the next line. The commands of one file run in turn
in one fresh folder that holds the project's sample/, under bash with the
tools first on PATH; what they write on standard output and standard error is compared."""
import os
import re
import shutil
import subprocess
import sys
import tempfile


def markdown_blocks(text):
    block = None
    for line in text.split("\n"):
        fence = re.match(r"^(\s*)```", line)
        if fence:
            if block is None:
                block, indent = [], len(fence.group(1))
            else:
                yield block
                block = None
            continue
        if block is not None:
            block.append(line[indent:] if line[:indent].strip() == "" else line)


def mdoc_unescape(line):
    out, i = [], 0
    while i < len(line):
        c = line[i]
        if c == "\\" and i + 1 < len(line):
            n = line[i + 1]
            if n == "e":
                out.append("\\")
                i += 2
                continue
            if n == "&":
                i += 2
                continue
            if n == "-":
                out.append("-")
                i += 2
                continue
            if n == "[" and line[i + 2:i + 3] == "u":
                end = line.index("]", i)
                out.append(chr(int(line[i + 3:end], 16)))
                i = end + 1
                continue
            if n == "(" and i + 3 < len(line):
                name = line[i + 2:i + 4]
                out.append({"aq": "'", "dq": '"', "ti": "~", "ha": "^", "rs": "\\"}[name])
                i += 4
                continue
            raise ValueError("escape not handled: " + line)
        out.append(c)
        i += 1
    return "".join(out)


def mdoc_blocks(text):
    block = None
    for line in text.split("\n"):
        if line.startswith(".Bd -literal"):
            block = []
        elif line.startswith(".Ed") and block is not None:
            yield block
            block = None
        elif block is not None:
            block.append(mdoc_unescape(line))


def examples(blocks, prompt="$ "):
    for block in blocks:
        command, shown = None, []
        for line in block:
            if prompt == "$ " and command is not None and not shown and command.rstrip().endswith(("|", "\\")):
                command += "\n" + line  # the command goes on
            elif line.startswith(prompt):
                if command is not None:
                    yield command, shown
                command, shown = line[len(prompt):], []
            elif command is not None:
                shown.append(line)
        if command is not None:
            yield command, shown


def run_examples(files, source, kind, prompt, blocks_of, prepare, run):
    """Runs each file's examples in a fresh folder holding the project's
    sample/ (and what `prepare` puts there); `run(command, work)` gives what
    the command wrote, or None where it failed otherwise."""
    failures = count = 0
    for path in files:
        text = open(path, encoding="utf-8").read()
        work = tempfile.mkdtemp()
        shutil.copytree(os.path.join(source, "sample"), os.path.join(work, "sample"))
        prepare(work)
        try:
            for command, shown in examples(blocks_of(path, text), prompt):
                count += 1
                expected = "".join(line + "\n" for line in shown).encode()
                written = run(command, work)
                if written != expected:
                    failures += 1
                    print(f"{path}: {prompt}{command}\n--- shown\n{expected!r}\n--- written\n{written!r}")
        finally:
            shutil.rmtree(work)
    print(f"{count} {kind}, {failures} differ")
    if count == 0:
        print(f"no {kind} found")
        return 1
    return 1 if failures else 0


def run_cmd_examples(emulator, bindir, source, files):
    def prepare(work):
        for name in os.listdir(bindir):
            if name.endswith(".exe"):
                shutil.copy(os.path.join(bindir, name), work)

    def run(command, work):
        done = subprocess.run(emulator.split() + ["cmd", "/c", command], cwd=work,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        return done.stdout.replace(b"\r\n", b"\n") if done.returncode == 0 else None

    return run_examples(files, source, "cmd.exe examples", "C:\\> ", lambda path, text: markdown_blocks(text),
                        prepare, run)


def main():
    if sys.argv[1] == "--cmd":
        return run_cmd_examples(sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5:])
    bindirs, source, files = sys.argv[1], sys.argv[2], sys.argv[3:]
    bindirs = os.pathsep.join(os.path.abspath(d) for d in bindirs.split(os.pathsep))
    env = dict(os.environ, PATH=bindirs + os.pathsep + os.environ["PATH"], LC_ALL="C.UTF-8")

    def run(command, work):
        return subprocess.run(["bash", "-c", command], cwd=work, env=env,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT).stdout

    return run_examples(files, source, "examples", "$ ",
                        lambda path, text: mdoc_blocks(text) if path.endswith(".1") else markdown_blocks(text),
                        lambda work: None, run)


if __name__ == "__main__":
    sys.exit(main())
