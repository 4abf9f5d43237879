#!/usr/bin/env python3
"""Checks that ARCHITECTURE.md names only what the tree holds.

  check_architecture.py ROOT     check ROOT/ARCHITECTURE.md against ROOT
  check_architecture.py --self-test

Every inline backticked path (a name with a '/', or one ending in a source,
build or text file extension; '*' globs and {a,b} alternatives allowed) must
exist, a directory where it ends in '/'.  A bare file name may be anywhere
in the tree.  Every module of the glossary (a "- `name` --" line under a
"### `dir/`" heading) must have dir/name.h or dir/name.cpp.  Names listed
in pending_paths.txt beside this script are let through while missing.
Fenced code blocks and spans holding blanks or <placeholders> are not read.
"""
import fnmatch
import os
import re
import sys
import tempfile
from pathlib import Path

EXTENSIONS = (".h", ".cpp", ".cmake", ".txt", ".md", ".def", ".py", ".sh")
SPAN = re.compile(r"`([^`\n]+)`")
PATHLIKE = re.compile(r"^[A-Za-z0-9_.*/{},+-]+$")
HEADING = re.compile(r"^###\s+`([^`]+/)`\s*$")
MODULE = re.compile(r"^- `([A-Za-z0-9_]+)` --")
SKIPPED_DIRS = {".git", "build"}


def expand(name):
    """The names of {a,b} alternatives, innermost first."""
    m = re.search(r"\{([^{}]*)\}", name)
    if not m:
        return [name]
    out = []
    for alt in m.group(1).split(","):
        out += expand(name[: m.start()] + alt + name[m.end():])
    return out


def tree_files(root):
    names = []
    for top, dirs, files in os.walk(root):
        rel = Path(top).relative_to(root)
        if rel == Path("."):
            dirs[:] = [d for d in dirs if d not in SKIPPED_DIRS]
        names += files
    return names


def outside_code_blocks(text):
    lines, fenced = [], False
    for line in text.splitlines():
        if line.lstrip().startswith("```"):
            fenced = not fenced
            continue
        lines.append("" if fenced else line)
    return lines


def is_path(span):
    if any(c.isspace() for c in span) or "<" in span or "::" in span:
        return False
    if not PATHLIKE.match(span):
        return False
    return "/" in span or span.endswith(EXTENSIONS)


def exists(root, name, basenames):
    if "/" not in name:
        return (root / name).exists() or any(
            fnmatch.fnmatchcase(b, name) for b in basenames)
    want_dir = name.endswith("/")
    found = list(root.glob(name.rstrip("/"))) if "*" in name else \
        [root / name.rstrip("/")]
    return any(p.is_dir() if want_dir else p.exists() for p in found)


def check(root, text, pending):
    """The names of the document that the tree lacks, in document order."""
    root = Path(root)
    basenames = tree_files(root)
    missing = []

    def need(name):
        if exists(root, name, basenames) or name in missing:
            return
        if name in pending:
            print(f"note: {name} is missing but pending")
            return
        missing.append(name)

    directory = None
    for line in outside_code_blocks(text):
        heading = HEADING.match(line)
        if heading:
            directory = heading.group(1)
        elif line.startswith("#"):
            directory = None
        module = MODULE.match(line)
        if directory and module:
            stem = directory + module.group(1)
            candidates = [stem + ".h", stem + ".cpp"]
            if not any((root / c).exists() for c in candidates):
                if any(c in pending for c in candidates):
                    print(f"note: module {stem} is missing but pending")
                elif stem not in missing:
                    missing.append(stem)
        for span in SPAN.findall(line):
            if is_path(span):
                for name in expand(span):
                    need(name)
    return missing


def read_pending(path):
    if not path.exists():
        return set()
    return {line.strip() for line in path.read_text().splitlines()
            if line.strip() and not line.lstrip().startswith("#")}


def self_test():
    """The checker finds what is missing and only that."""
    doc = "\n".join([
        "Files `lib/a.h`, `lib/{a,gone}.cpp`, `lib/*.h`, `none/*.h`,",
        "`b.txt`, `lost.md`, dirs `lib/` and `lib/a.h/`, `x <y>`, `f()`,",
        "`lib/soon.h` pending, `<dir>/x.h` placeholder.",
        "```",
        "`lib/in_code_block.h`",
        "```",
        "### `lib/`",
        "- `a` -- here.",
        "- `ghost` -- not here.",
        "## Other",
        "- `free` -- not a module line.",
    ])
    expected = ["none/*.h", "lost.md", "lib/a.h/", "lib/gone.cpp",
                "lib/ghost"]
    with tempfile.TemporaryDirectory() as tmp:
        root = Path(tmp)
        (root / "lib").mkdir()
        for f in ("lib/a.h", "lib/a.cpp", "lib/sub.txt"):
            (root / f).write_text("")
        (root / "lib" / "b.txt").write_text("")
        got = check(root, doc, {"lib/soon.h"})
    if sorted(got) != sorted(expected):
        print(f"self-test: expected missing {sorted(expected)}, "
              f"got {sorted(got)}")
        return 1
    print("self-test passed")
    return 0


def main(argv):
    if argv[1:] == ["--self-test"]:
        return self_test()
    if len(argv) != 2:
        print(__doc__)
        return 2
    root = Path(argv[1])
    pending = read_pending(Path(__file__).with_name("pending_paths.txt"))
    missing = check(root, (root / "ARCHITECTURE.md").read_text(), pending)
    for name in missing:
        print(f"ARCHITECTURE.md names {name}, which the tree does not hold")
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
