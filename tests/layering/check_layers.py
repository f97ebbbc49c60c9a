#!/usr/bin/env python3
"""Fails when a target links, or a source file includes, a layer above its own.

usage: check_layers.py --edges FILE [--source DIR]

FILE is the target edge list the configure step writes (cmake/Layers.cmake):
TARGET, FOLDER, DEPENDENCY separated by tabs; a line with no dependency only
names the target's folder. With --source, every .c/.cpp/.h under the layered
folders of DIR is read too, and each quoted include that names a layered
folder is checked the same way.

Each violation is printed as one line on standard output; the exit status is
1 when there is any, 0 otherwise.
"""

import argparse
import os
import re
import sys

LAYERS_FILE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "cmake", "layers.txt")


def read_layers(path):
    """Folder -> rank, bottom up, from the project's one list of layers."""
    layers = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            fields = line.split()
            if not fields or fields[0].startswith("#") or len(fields) < 2 or fields[1] == "-":
                continue
            layers[fields[0]] = int(fields[1])
    return layers


LAYERS = read_layers(LAYERS_FILE)

# Folders that may use only the named folders (and themselves), whatever the
# ranks say: the host reaches the plug-ins only through the platform, and
# reads the tickets through the print settings; the printing stage reads them
# the same way and the watermark's record and font program from their file.
ONLY = {
    "host": ("platform", "settings", "stage"),
    "stage": ("platform", "settings", "watermark", "prefs"),
}

# Folders under which no two folders may use each other: one panel never
# reaches into another.
SIBLINGS_APART = ("panels",)

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)


def layer_of(path):
    """The layered folder that holds `path` (longest match), or None."""
    best = None
    for folder in LAYERS:
        if path == folder or path.startswith(folder + "/"):
            if best is None or len(folder) > len(best):
                best = folder
    return best


def allowed(user, used):
    if user == used:
        return True
    for parent in SIBLINGS_APART:
        if user.startswith(parent + "/") and used.startswith(parent + "/"):
            return False
    for restricted, targets in ONLY.items():
        if user == restricted or user.startswith(restricted + "/"):
            return any(used == t or used.startswith(t + "/") for t in targets)
    return LAYERS[used] <= LAYERS[user]


def read_edges(path):
    folders, edges = {}, []
    with open(path, encoding="utf-8") as f:
        for line in f:
            fields = line.rstrip("\n").split("\t")
            if len(fields) != 3:
                continue
            target, folder, dep = fields
            folders[target] = folder
            if dep:
                edges.append((target, dep))
    return folders, edges


def check_links(folders, edges):
    problems = []
    graph = {}
    for target, dep in edges:
        if dep not in folders:
            continue  # a library from outside the project
        graph.setdefault(target, set()).add(dep)
        user, used = layer_of(folders[target]), layer_of(folders[dep])
        if user is None or used is None:
            continue  # tests, benchmarks, fuzzers and examples may use anything
        if not allowed(user, used):
            problems.append(f"upward: {target} ({folders[target]}) links {dep} ({folders[dep]})")
    # A cycle among the project's own targets is a layering fault whatever the
    # folders (two folders of one rank must not need each other).
    state = {}

    def visit(node, stack):
        state[node] = 1
        stack.append(node)
        for nxt in sorted(graph.get(node, ())):
            if state.get(nxt) == 1:
                cycle = stack[stack.index(nxt):] + [nxt]
                problems.append("cycle: " + " -> ".join(cycle))
            elif nxt not in state:
                visit(nxt, stack)
        stack.pop()
        state[node] = 2

    for node in sorted(graph):
        if node not in state:
            visit(node, [])
    return problems


def check_includes(source):
    problems = []
    for folder in sorted(LAYERS):
        top = os.path.join(source, folder)
        if not os.path.isdir(top):
            continue
        for dirpath, dirnames, filenames in os.walk(top):
            dirnames.sort()
            for name in sorted(filenames):
                if not name.endswith((".c", ".cpp", ".h")):
                    continue
                path = os.path.join(dirpath, name)
                rel = os.path.relpath(path, source).replace(os.sep, "/")
                user = layer_of(rel)
                if user != folder:
                    continue  # a nested layer; read under its own folder
                with open(path, encoding="utf-8", errors="replace") as f:
                    text = f.read()
                for match in INCLUDE.finditer(text):
                    included = match.group(1)
                    used = layer_of(included)
                    if used is None or allowed(user, used):
                        continue
                    line = text.count("\n", 0, match.start()) + 1
                    problems.append(f"upward: {rel}:{line} includes \"{included}\" ({used})")
    return problems


def check_readme(path):
    """The README's layer table names the layered folders in their order."""
    with open(path, encoding="utf-8") as f:
        text = f.read()
    start, end = text.find("<!-- layers -->"), text.find("<!-- /layers -->")
    if start < 0 or end < start:
        return [f"{path}: no layer table between <!-- layers --> and <!-- /layers -->"]
    rows = []
    for line in text[start:end].splitlines():
        match = re.match(r"^\|\s*`([^`]+)`\s*\|\s*(\d+)\s*\|", line)
        if match:
            rows.append((match.group(1), int(match.group(2))))
    listed = sorted(LAYERS.items(), key=lambda item: item[1])
    ordered = [folder for folder, _ in rows]
    wanted = [folder for folder, _ in listed]
    problems = []
    if sorted(ordered) != sorted(wanted):
        problems.append(f"{path}: the layer table names {sorted(set(ordered) ^ set(wanted))} unlike cmake/layers.txt")
    for folder, rank in rows:
        if folder in LAYERS and LAYERS[folder] != rank:
            problems.append(f"{path}: {folder} has rank {rank} in the table, {LAYERS[folder]} in cmake/layers.txt")
    ranks = [rank for _, rank in rows]
    if ranks != sorted(ranks):
        problems.append(f"{path}: the layer table is not in layer order")
    return problems


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--edges")
    parser.add_argument("--source")
    parser.add_argument("--readme")
    args = parser.parse_args()
    if args.readme and not args.edges:
        problems = check_readme(args.readme)
        for p in problems:
            print(p)
        if problems:
            return 1
        print(f"the README lists the {len(LAYERS)} layered folders in order")
        return 0
    if not args.edges:
        parser.error("--edges is needed")

    folders, edges = read_edges(args.edges)
    if not folders:
        print(f"no targets in {args.edges}")
        return 1
    problems = check_links(folders, edges)
    if args.source:
        problems += check_includes(args.source)
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} layering fault(s)")
        return 1
    print(f"layers hold: {len(folders)} targets, {len(edges)} edges")
    return 0


if __name__ == "__main__":
    sys.exit(main())
