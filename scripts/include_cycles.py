#!/usr/bin/env python3
"""Prints the include cycles inside each library of src that tie more than N files.

A node is a .cpp/.h pair of one folder (page_wnd.h with page_wnd.cpp); a .cpp without a header
of its own joins the pair whose name is its longest prefix at a "_" (page_wnd_scroll.cpp joins
page_wnd). Node A depends on node B when a file of A includes the header of B. A cycle is a
strongly connected component of that graph within one library (check_layers.py reads the
libraries from the CMake files); its size is the number of nodes.

Usage: include_cycles.py [--max N] [--lib LIBRARY]... [root]
  Prints every cycle of more than N nodes (default 1: every cycle); with --max, fails when one
  exceeds N. With --lib, only the cycles of the libraries named (qx_view, qx_shell).
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_layers import INCLUDE_RE, SOURCE_EXT, folder_library, read_libraries  # noqa: E402


def node_of(rel_path, headers):
    """The pair a file under src belongs to: its path without extension, or the header prefix."""
    stem = os.path.splitext(rel_path)[0]
    if stem in headers or rel_path.endswith((".h", ".hpp")):
        return stem
    folder, name = os.path.split(stem)
    parts = name.split("_")
    for n in range(len(parts) - 1, 0, -1):
        candidate = os.path.join(folder, "_".join(parts[:n])).replace(os.sep, "/")
        if candidate in headers:
            return candidate
    return stem


def read_graph(src):
    """Returns ({node: library}, {node: set of nodes it includes}) for every file under src."""
    owner, _ = read_libraries(src)
    files = []
    for dirpath, dirnames, filenames in os.walk(src):
        dirnames.sort()
        rel_dir = os.path.relpath(dirpath, src).replace(os.sep, "/")
        lib = folder_library(owner, rel_dir)
        for name in sorted(filenames):
            if name.endswith(SOURCE_EXT):
                rel = os.path.normpath(os.path.join(rel_dir, name)).replace(os.sep, "/")
                files.append((rel, lib))
    headers = {os.path.splitext(rel)[0] for rel, _ in files if rel.endswith((".h", ".hpp"))}
    library = {}
    edges = {}
    for rel, lib in files:
        node = node_of(rel, headers)
        library[node] = lib
        out = edges.setdefault(node, set())
        folder = os.path.dirname(rel)
        with open(os.path.join(src, rel), encoding="utf-8", errors="replace") as f:
            for line in f:
                m = INCLUDE_RE.match(line)
                if not m:
                    continue
                for cand in (m.group(1), os.path.normpath(os.path.join(folder, m.group(1)))):
                    stem = os.path.splitext(cand.replace(os.sep, "/"))[0]
                    if stem in headers and stem != node:
                        out.add(stem)
                        break
    return library, edges


def components(nodes, edges):
    """Strongly connected components (Tarjan, iterative)."""
    index = {}
    low = {}
    on_stack = set()
    stack = []
    result = []
    counter = 0
    for start in sorted(nodes):
        if start in index:
            continue
        work = [(start, iter(sorted(edges.get(start, ()) & nodes)))]
        index[start] = low[start] = counter
        counter += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            v, it = work[-1]
            advanced = False
            for w in it:
                if w not in index:
                    index[w] = low[w] = counter
                    counter += 1
                    stack.append(w)
                    on_stack.add(w)
                    work.append((w, iter(sorted(edges.get(w, ()) & nodes))))
                    advanced = True
                    break
                if w in on_stack:
                    low[v] = min(low[v], index[w])
            if advanced:
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[v])
            if low[v] == index[v]:
                comp = []
                while True:
                    w = stack.pop()
                    on_stack.discard(w)
                    comp.append(w)
                    if w == v:
                        break
                result.append(sorted(comp))
    return result


def cycles(root):
    """Returns [(library, [nodes])] for every cycle of two or more nodes, largest first."""
    library, edges = read_graph(os.path.join(root, "src"))
    by_lib = {}
    for node, lib in library.items():
        by_lib.setdefault(lib, set()).add(node)
    found = []
    for lib, nodes in by_lib.items():
        if lib is None:
            continue
        for comp in components(nodes, edges):
            if len(comp) > 1:
                found.append((lib, comp))
    found.sort(key=lambda c: (-len(c[1]), c[0]))
    return found


def main():
    args = sys.argv[1:]
    limit = None
    libraries = set()
    while len(args) >= 2 and args[0] in ("--max", "--lib"):
        if args[0] == "--max":
            limit = int(args[1])
        else:
            libraries.add(args[1])
        args = args[2:]
    root = args[0] if args else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    shown = 1 if limit is None else limit
    over = [(lib, comp) for lib, comp in cycles(root)
            if len(comp) > shown and (not libraries or lib in libraries)]
    for lib, comp in over:
        print(f"{lib}: {len(comp)} files: {' '.join(comp)}")
    if limit is None:
        return 0
    if over:
        print(f"include_cycles: {len(over)} cycle(s) of more than {limit} files")
        return 1
    print(f"include_cycles: no include cycle of more than {limit} files")
    return 0


if __name__ == "__main__":
    sys.exit(main())
