#!/usr/bin/env python3
"""Compares what a bundle's module exports with its linker version script.

usage: check_exports.py NM MODULE SCRIPT

Prints each symbol the module exports that the script does not list
("unlisted: NAME") and each listed symbol the module lacks ("missing:
NAME"); exits 1 when there is any, 0 otherwise.
"""

import re
import subprocess
import sys


def listed(script):
    text = re.sub(r"/\*.*?\*/", "", open(script, encoding="utf-8").read(), flags=re.S)
    match = re.search(r"global:(.*?)local:", text, re.S)
    if not match:
        raise SystemExit(f"{script}: no global: ... local: section")
    return {name.strip() for name in match.group(1).split(";") if name.strip()}


def exported(nm, module):
    out = subprocess.run([nm, "-D", "--defined-only", module], check=True, capture_output=True, text=True).stdout
    names = set()
    for line in out.splitlines():
        fields = line.split()
        if len(fields) >= 3:
            names.add(fields[2].split("@")[0])
    return names


def main():
    nm, module, script = sys.argv[1:4]
    want, have = listed(script), exported(nm, module)
    problems = [f"unlisted: {n}" for n in sorted(have - want)] + [f"missing: {n}" for n in sorted(want - have)]
    for p in problems:
        print(p)
    if problems:
        return 1
    print(f"{len(have)} symbols exported, as listed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
