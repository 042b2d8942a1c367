#!/usr/bin/env python3
"""Writes message codes by their names in C++ sources.

usage: tools/name-message-codes.py [--check] [PATH...]

In every .cpp and .h file at or below each PATH, a literal u"CODE" that holds one message code
and nothing else becomes msg::NAME, the name that content/strings/*.names gives the code, and
the file includes "support/message_codes.h". An array constant made of such a literal
(`constexpr char16_t kTag[] = u"{%]Z4h";`) becomes a reference to the name, so that it keeps
its type. Comments, characters and other strings stay as they are. The changed files are
formatted with clang-format.

It prints, as FILE:LINE, each literal it leaves although it holds a code: a code among other
text (u"{%]pRj\\n", u"{%]cfs{%]XTy"), which only the reader of the code can split, and a code
that has no name. Without a PATH it takes every C++ file git knows in the tree. A file whose
comment says that it writes "raw message codes" (a test of the bytes a log or a strings file
holds) keeps those two kinds of literal. Exit status: 0; 1 with --check when a file would change or a literal is
left; 2 for a bad command line.
"""

import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CODE = re.compile(r"\{%\][A-Za-z0-9+/]{3}")
INCLUDE = '#include "support/message_codes.h"'
ARRAY = re.compile(r"\b((?:static\s+|inline\s+)*)constexpr\s+char16_t\s+(\w+)\s*\[\s*\]\s*=\s*(msg::\w+)\s*;")


def read_names():
    names = {}
    folder = os.path.join(ROOT, "content", "strings")
    for entry in sorted(os.listdir(folder)):
        if not entry.endswith(".names"):
            continue
        with open(os.path.join(folder, entry), encoding="utf-8") as table:
            for line in table:
                fields = line.split()
                if len(fields) == 2 and not line.startswith("//"):
                    names[fields[0]] = fields[1]
    return names


def literals(text):
    """The u"..." literals outside comments: (start, end, body) for each."""
    found = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            i = text.find("\n", i)
            i = n if i < 0 else i
        elif text.startswith("/*", i):
            i = text.find("*/", i + 2)
            i = n if i < 0 else i + 2
        elif c == '"' or c == "'":
            # The prefix before the quote: u, U, L, u8, and R for a raw literal.
            j = i
            while j > 0 and (text[j - 1].isalnum() or text[j - 1] == "_"):
                j -= 1
            prefix = text[j:i]
            if c == "'" and prefix not in ("", "u", "U", "L", "u8"):
                i += 1  # a digit separator: 1'000
                continue
            if c == '"' and prefix.endswith("R"):
                delimiter = text[i + 1:text.index("(", i)]
                end = text.index(")" + delimiter + '"', i) + len(delimiter) + 2
            else:
                end = i + 1
                while end < n and text[end] != c:
                    end += 2 if text[end] == "\\" else 1
                end += 1
                if c == '"' and prefix == "u":
                    found.append((j, end, text[i + 1:end - 1]))
            i = end
        else:
            i += 1
    return found


def add_include(text):
    if INCLUDE in text:
        return text
    lines = text.split("\n")
    last = None
    for number, line in enumerate(lines):
        if line.startswith("#include"):
            last = number
    if last is None:
        # No include: after the header's comment and #pragma once.
        last = 0
        while last < len(lines) and (lines[last].startswith("//") or lines[last].startswith("#pragma")):
            last += 1
        lines.insert(last, INCLUDE)
    else:
        lines.insert(last + 1, INCLUDE)
    return "\n".join(lines)


RAW = re.compile(r"//.*\braw message codes\b")


def convert(path, text, names, left):
    raw = RAW.search(text)
    out, at = [], 0
    for start, end, body in literals(text):
        codes = CODE.findall(body)
        if not codes:
            continue
        line = text.count("\n", 0, start) + 1
        if body == codes[0] and len(codes) == 1 and codes[0] in names:
            out.append(text[at:start])
            out.append("msg::" + names[codes[0]])
            at = end
        elif not raw:
            missing = [code for code in codes if code not in names]
            why = "has no name" if missing and body in missing else "among other text"
            left.append("%s:%d: u\"%s\": %s" % (os.path.relpath(path, ROOT), line, body, why))
    out.append(text[at:])
    changed = "".join(out)
    if changed == text:
        return text
    changed = ARRAY.sub(lambda m: "%sconstexpr auto& %s = %s;" % (m.group(1), m.group(2), m.group(3)), changed)
    return add_include(changed)


def tracked():
    listed = subprocess.run(["git", "-C", ROOT, "ls-files", "--cached", "--others", "--exclude-standard",
                             "--", "*.cpp", "*.h"], check=True, capture_output=True, text=True)
    return [os.path.join(ROOT, name) for name in listed.stdout.split("\n")
            if name and os.path.isfile(os.path.join(ROOT, name))]


def sources(paths):
    if not paths:
        yield from tracked()
        return
    for path in paths:
        if os.path.isfile(path):
            yield path
            continue
        for folder, _, files in sorted(os.walk(path)):
            for name in sorted(files):
                if name.endswith((".cpp", ".h")):
                    yield os.path.join(folder, name)


def main(argv):
    usage = __doc__.strip().split("\n\n")[1]
    if argv == ["--help"]:
        print(usage)
        return 0
    check = "--check" in argv
    paths = [a for a in argv if a != "--check"]
    if any(p.startswith("-") for p in paths):
        print(usage, file=sys.stderr)
        return 2
    names = read_names()
    left, changed = [], []
    for path in sources(paths):
        with open(path, encoding="utf-8") as source:
            text = source.read()
        new = convert(path, text, names, left)
        if new != text:
            changed.append(path)
            if not check:
                with open(path, "w", encoding="utf-8") as source:
                    source.write(new)
    if changed and not check:
        subprocess.run(["clang-format", "-i"] + changed, check=True)
    for path in changed:
        print(("would name codes in " if check else "named codes in ") + os.path.relpath(path, ROOT))
    for line in left:
        print(line)
    return 1 if check and (changed or left) else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
