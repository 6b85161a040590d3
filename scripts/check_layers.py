#!/usr/bin/env python3
"""Fails on an #include of a src folder that the including library does not depend on.

The libraries and their dependencies are read from the CMake files under src: each
qx_folder_library(<name> ... LIBS ...) or add_library(<name> ...) owns its folder (and the
sub-folders without a library of their own), target_link_libraries adds dependencies, and
INTERFACE libraries forward to theirs. A library may include its own folder and the folders of
the libraries it depends on, directly or transitively.

The concrete application host (host/app_impl.h) is included only by src/host and src/shell:
code below the shell reaches the host through the IPDE_App it was given or an interface of
src/host.

Usage: check_layers.py [root]   (root defaults to the repository holding this script)
"""

import os
import re
import sys

SOURCE_EXT = (".cpp", ".h", ".hpp", ".cc")
INCLUDE_RE = re.compile(r'^\s*#\s*include\s*[<"]([^">]+)[">]')
CALL_RE = re.compile(r"\b(qx_folder_library|add_library|target_link_libraries)\s*\(([^)]*)\)", re.S)
# The concrete host and the folders that may include it.
APP_IMPL = "host/app_impl.h"
APP_IMPL_FOLDERS = ("host", "shell")
KEYWORDS = {"PUBLIC", "PRIVATE", "INTERFACE", "STATIC", "SHARED", "MODULE", "OBJECT", "NOMOC",
            "LIBS", "EXCLUDE"}


def strip_comments(text):
    return "\n".join(line.split("#", 1)[0] for line in text.splitlines())


def read_libraries(src):
    """Returns ({folder: library}, {library: set of direct dependencies})."""
    owner = {}
    deps = {}
    for dirpath, dirnames, filenames in os.walk(src):
        dirnames.sort()
        if "CMakeLists.txt" not in filenames:
            continue
        rel = os.path.relpath(dirpath, src).replace(os.sep, "/")
        with open(os.path.join(dirpath, "CMakeLists.txt"), encoding="utf-8") as f:
            text = strip_comments(f.read())
        for call, args in CALL_RE.findall(text):
            words = args.split()
            if not words:
                continue
            name = words[0]
            if name.startswith("$") or not re.match(r"^[A-Za-z_][\w:]*$", name):
                continue
            rest = [w for w in words[1:] if w not in KEYWORDS]
            if call == "qx_folder_library":
                if "EXCLUDE" in words:
                    i = words.index("EXCLUDE")
                    if i + 1 < len(words) and words[i + 1] in rest:
                        rest.remove(words[i + 1])
                owner.setdefault(rel, name)
                deps.setdefault(name, set()).update(rest)
            elif call == "add_library":
                if "MODULE" in words or "ALIAS" in words:
                    continue
                if "INTERFACE" not in words:
                    owner.setdefault(rel, name)
                deps.setdefault(name, set())
            else:
                deps.setdefault(name, set()).update(rest)
    for name in deps:
        deps[name] = {d for d in deps[name] if d in deps}
    return owner, deps


def closure(deps, name):
    seen = set()
    stack = [name]
    while stack:
        cur = stack.pop()
        for d in deps.get(cur, ()):
            if d not in seen:
                seen.add(d)
                stack.append(d)
    return seen


def folder_library(owner, rel_dir):
    """The library of a folder: its own, or that of the nearest ancestor that has one."""
    parts = rel_dir.split("/") if rel_dir and rel_dir != "." else []
    while parts:
        key = "/".join(parts)
        if key in owner:
            return owner[key]
        parts.pop()
    return None


def included_library(owner, src, include):
    """The library whose folder holds an included path under src, or None."""
    parts = include.split("/")[:-1]
    if not parts or not os.path.isdir(os.path.join(src, parts[0])):
        return None
    return folder_library(owner, "/".join(parts))


def check(root):
    src = os.path.join(root, "src")
    owner, deps = read_libraries(src)
    allowed = {}
    faults = []
    for dirpath, dirnames, filenames in os.walk(src):
        dirnames.sort()
        rel_dir = os.path.relpath(dirpath, src).replace(os.sep, "/")
        top = rel_dir.split("/")[0]
        lib = folder_library(owner, rel_dir)
        if lib is None:
            continue
        if lib not in allowed:
            allowed[lib] = closure(deps, lib) | {lib}
        for name in sorted(filenames):
            if not name.endswith(SOURCE_EXT):
                continue
            path = os.path.join(dirpath, name)
            with open(path, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE_RE.match(line)
                    if not m:
                        continue
                    if m.group(1) == APP_IMPL and top not in APP_IMPL_FOLDERS:
                        shown = os.path.relpath(path, root).replace(os.sep, "/")
                        faults.append(f"{shown}:{number}: {lib} includes \"{APP_IMPL}\": below "
                                      "the shell, use the IPDE_App it was given or an "
                                      "interface of src/host")
                        continue
                    target = included_library(owner, src, m.group(1))
                    if target is None or target in allowed[lib]:
                        continue
                    shown = os.path.relpath(path, root).replace(os.sep, "/")
                    faults.append(f"{shown}:{number}: {lib} includes \"{m.group(1)}\" of "
                                  f"{target}, which it does not depend on")
    return faults


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.dirname(
        os.path.abspath(__file__)))
    faults = check(root)
    for fault in faults:
        print(fault)
    if faults:
        print(f"check_layers: {len(faults)} include(s) against the library dependencies")
        return 1
    print("check_layers: every include follows the library dependencies")
    return 0


if __name__ == "__main__":
    sys.exit(main())
