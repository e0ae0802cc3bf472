#!/usr/bin/env python3
"""ja_pages.py MANDIR: every English page MANDIR/NAME.1 has its Japanese page
MANDIR/ja/NAME.1, and the Japanese page names every option the English one
names (each argument of an Fl macro), holds every message of its
diagnostics (each .It line of that section, word for word: the programs
write their messages in English whatever the locale) and shows the same
displays: every example, each command with what it writes, and every form
of a message shown in a display."""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from examples import mdoc_blocks  # noqa: E402

MACRO = re.compile(r"^[A-Z][a-z]{1,2}$")


def options(text):
    """The options that the page's Fl macros name, as "-R", "--help"."""
    found = set()
    for line in text.split("\n"):
        if not line.startswith("."):
            continue
        words = line[1:].split()
        for i, word in enumerate(words):
            if word != "Fl":
                continue
            for arg in words[i + 1:]:
                if MACRO.match(arg) or arg in (",", ".", ";", ":", ")"):
                    break
                if arg != "|":
                    found.add("-" + arg.replace("\\-", "-"))
    return found


def messages(text, section):
    """The .It lines of the section whose title is `section`, if the page has it."""
    lines = text.split("\n")
    if ".Sh " + section not in lines:
        return []
    start = lines.index(".Sh " + section)
    end = next((i for i in range(start + 1, len(lines)) if lines[i].startswith(".Sh ")), len(lines))
    return [line for line in lines[start:end] if line.startswith(".It ")]


def main():
    mandir = sys.argv[1]
    failures = 0
    pages = sorted(name for name in os.listdir(mandir) if name.endswith(".1"))
    for name in pages:
        english = open(os.path.join(mandir, name), encoding="utf-8").read()
        path = os.path.join(mandir, "ja", name)
        if not os.path.exists(path):
            print(f"no Japanese page for {name}: man/ja/{name}")
            failures += 1
            continue
        japanese = open(path, encoding="utf-8").read()
        missing = sorted(options(english) - options(japanese))
        if missing:
            print(f"man/ja/{name} does not name the options {' '.join(missing)}")
            failures += 1
        for message in messages(english, "DIAGNOSTICS"):
            if message not in messages(japanese, "診断"):
                print(f"man/ja/{name} has not the message {message!r} in its 診断")
                failures += 1
        if list(mdoc_blocks(japanese)) != list(mdoc_blocks(english)):
            print(f"man/ja/{name} does not show the displays of man/{name}")
            failures += 1
    print(f"{len(pages)} pages, {failures} differences")
    return 1 if failures or not pages else 0


if __name__ == "__main__":
    sys.exit(main())
