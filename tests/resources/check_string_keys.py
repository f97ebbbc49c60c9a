#!/usr/bin/env python3
"""A bundle's string table is assembled from several .strings files; a key
that two files give different texts would show whichever file came last.
Fails naming each such key and its texts."""
import re
import sys
from pathlib import Path

ENTRY = re.compile(r'^\s*"((?:[^"\\]|\\.)*)"\s*=\s*"((?:[^"\\]|\\.)*)"\s*;', re.M)

def main(folder):
    seen = {}
    clashes = []
    for path in sorted(Path(folder).glob("*.strings")):
        for key, text in ENTRY.findall(path.read_text(encoding="utf-8")):
            if key in seen and seen[key][1] != text:
                clashes.append(f'"{key}": "{seen[key][1]}" in {seen[key][0]}, "{text}" in {path.name}')
            seen.setdefault(key, (path.name, text))
    for c in clashes:
        print(c, file=sys.stderr)
    return 1 if clashes else 0

if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
