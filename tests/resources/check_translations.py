#!/usr/bin/env python3
"""Every table of a resources folder's English.lproj (the joined fragments of
Localizable.strings.d count as its Localizable.strings) exists in each other
language folder, with a text for every key, the same format specifiers in the
same order, and no key that English lacks. Mnemonic markers ("_P" before
the letter, "__" for an underscore) are well formed in every table: one at
most, before an ASCII letter or digit; a text whose English has one has one
too. Fails naming each fault.

usage: check_translations.py RESOURCES_DIR [LANGUAGE ...]
With languages given, each must have a folder."""
import re
import sys
from pathlib import Path

ENTRY = re.compile(r'"((?:[^"\\]|\\.)*)"\s*=\s*"((?:[^"\\]|\\.)*)"\s*;')
COMMENT = re.compile(r'/\*.*?\*/|//[^\n]*', re.S)
SPECIFIER = re.compile(r'%(?:%|[-+ #0]*\d*(?:\.\d+)?(?:ll|l|h)?[@dDiuUxXoOfeEgGcCsSp])')


def read_table(path):
    text = COMMENT.sub("", path.read_text(encoding="utf-8"))
    entries = {}
    for key, value in ENTRY.findall(text):
        entries[key] = value
    # Anything left besides entries is a fault the bundle reader would refuse.
    rest = ENTRY.sub("", text).strip()
    return entries, rest


def marker_fault(text):
    """What is wrong with a text's mnemonic marker, or None."""
    markers = 0
    i = 0
    while i < len(text):
        if text[i] == "_":
            if text[i + 1:i + 2] == "_":
                i += 2
                continue
            nxt = text[i + 1:i + 2]
            if not (nxt.isascii() and nxt.isalnum()):
                return f"a mnemonic marker before {nxt or 'the end'!r}"
            markers += 1
            if markers > 1:
                return "more than one mnemonic marker"
        i += 1
    return None


def has_marker(text):
    return marker_fault(text) is None and re.search(r"(?<!_)_[A-Za-z0-9]", text.replace("__", "")) is not None


def specifiers(text):
    return [s for s in SPECIFIER.findall(text) if s != "%%"]


def english_tables(resources):
    tables = {}
    english = resources / "English.lproj"
    for path in sorted(english.glob("*.strings")) if english.is_dir() else []:
        tables[path.name] = read_table(path)[0]
    fragments = sorted((resources / "Localizable.strings.d").glob("*.strings"))
    if fragments:
        joined = tables.setdefault("Localizable.strings", {})
        for f in fragments:
            joined.update(read_table(f)[0])
    return tables


def main(args):
    if not args:
        print(__doc__, file=sys.stderr)
        return 2
    resources = Path(args[0])
    wanted = args[1:]
    tables = english_tables(resources)
    faults = []
    if not tables:
        faults.append(f"{resources}: no English tables")
    languages = sorted(p for p in resources.glob("*.lproj") if p.name != "English.lproj")
    for lang in wanted:
        if not (resources / f"{lang}.lproj").is_dir():
            faults.append(f"{resources}: no {lang}.lproj")
    for name, english in tables.items():
        for key, text in english.items():
            if marker_fault(text):
                faults.append(f'{resources}/English: "{key}" has {marker_fault(text)}')
    for folder in languages:
        for name, english in tables.items():
            path = folder / name
            if not path.is_file():
                faults.append(f"{path}: missing (English has {len(english)} keys)")
                continue
            entries, rest = read_table(path)
            if rest:
                faults.append(f"{path}: text that is no entry: {rest[:60]!r}")
            for key, text in english.items():
                if key not in entries:
                    faults.append(f'{path}: no text for "{key}"')
                elif specifiers(entries[key]) != specifiers(text):
                    faults.append(f'{path}: "{key}" has {specifiers(entries[key])}, English {specifiers(text)}')
                elif not entries[key].strip() and text.strip():
                    faults.append(f'{path}: "{key}" is empty')
                elif marker_fault(entries[key]):
                    faults.append(f'{path}: "{key}" has {marker_fault(entries[key])}')
                elif has_marker(text) and not has_marker(entries[key]):
                    faults.append(f'{path}: "{key}" has no mnemonic, English "{text}" has')
            for key in entries:
                if key not in english:
                    faults.append(f'{path}: "{key}" is not an English key')
    for f in faults:
        print(f, file=sys.stderr)
    if not faults:
        print(f"{resources}: {len(languages)} languages, {sum(len(t) for t in tables.values())} keys each")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
