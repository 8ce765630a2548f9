#!/usr/bin/env python3
"""Checks the shape of the includes: every quoted include names its header by its path from the
repository's root; no two files of the program include each other, directly or round a longer
loop (a header and its source count as one); core/ includes no operating system's header.

    tests/code/includes.py REPOSITORY_ROOT
"""
import os
import re
import sys

root = sys.argv[1] if len(sys.argv) > 1 else os.getcwd()
folders = ["app", "core", "dialog", "note", "platform", "tests", "bench"]
program = ("app/", "core/", "dialog/", "note/", "platform/")
# What core/ may include besides its own folder and the window services' interface.
os_headers = re.compile(r"^(windows\.h|winuser\.h|dwmapi\.h|malloc\.h|unistd\.h|poll\.h|fcntl\.h"
                        r"|spawn\.h|signal\.h|sys/.*|xcb/.*|Q.*)$")
include = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]', re.M)

sources = []
for folder in folders:
    for dirpath, _, names in os.walk(os.path.join(root, folder)):
        sources += [os.path.relpath(os.path.join(dirpath, n), root)
                    for n in names if n.endswith((".h", ".cpp"))]

problems = []
depends = {}
for source in sorted(sources):
    with open(os.path.join(root, source), encoding="utf-8") as f:
        text = f.read()
    unit = os.path.splitext(source)[0]
    for kind, name in include.findall(text):
        if kind == '"':
            if name.endswith(".moc") or os.path.basename(name).startswith(("moc_", "ui_")):
                continue  # made by the build
            if not os.path.isfile(os.path.join(root, name)):
                problems.append(f'{source}: #include "{name}" does not name a file by its path '
                                'from the repository root')
            elif os.path.splitext(name)[0] != unit:
                depends.setdefault(unit, set()).add(os.path.splitext(name)[0])
        elif source.startswith("core/") and os_headers.match(name):
            problems.append(f"{source}: core/ includes the system header <{name}>")


def loop_through(start):
    """A path of includes from start back to itself, if there is one."""
    stack = [(start, [start])]
    seen = set()
    while stack:
        unit, path = stack.pop()
        for next_unit in depends.get(unit, ()):
            if next_unit == start:
                return path + [start]
            if next_unit not in seen:
                seen.add(next_unit)
                stack.append((next_unit, path + [next_unit]))
    return None


reported = set()
for unit in sorted(depends):
    if not unit.startswith(program):
        continue
    loop = loop_through(unit)
    if loop and frozenset(loop) not in reported:
        reported.add(frozenset(loop))
        problems.append("these include each other: " + " -> ".join(loop))

for problem in problems:
    print(problem, file=sys.stderr)
sys.exit(1 if problems else 0)
