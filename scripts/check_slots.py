#!/usr/bin/env python3
"""Lists the silent slots of src and fails on one that scripts/empty_slots.txt does not explain.

A silent slot is a virtual operation whose own body does nothing (its statements only mark
parameters unused and return a constant), inline or defined out of line, that code in src calls
(through `.`, `->` or `::`, in a file that, or whose own header, names the class or a class
derived from it) and that no class deriving from its class gives a body that does something. An
override that does nothing as well (an empty body, or the slot's own constant) is no
implementation: it leaves the slot silent. Such a call compiles and does nothing; each one must be
listed in scripts/empty_slots.txt as `Class::Operation: reason`, a reason that says why it has no
behaviour here (a reason starting "gap:" or "pending:", in any case, fails) (lines starting with #
are comments). A listed slot that is no longer silent fails too, so the list stays true.

Usage: check_slots.py [root] [--list]   (root defaults to the repository holding this script;
--list prints every silent slot and exits 0)
"""

import os
import re
import sys

SOURCE_EXT = (".cpp", ".h", ".hpp", ".cc")
CLASS_RE = re.compile(
    r"\b(?<!enum\s)(class|struct)\s+(?:\[\[[^\]]*\]\]\s*)?(\w+)\s*(?:final\s*)?"
    r"(?::\s*([^;{}()]*))?\{")
VIRTUAL_RE = re.compile(r"\bvirtual\s+[^;{}()]*?\b(~?\w+)\s*\(")
DECL_RE = re.compile(r"\b(~?\w+)\s*\(")
UNUSED_RE = re.compile(
    r"\(\s*void\s*\)\s*\w+\s*;|static_cast\s*<\s*void\s*>\s*\(\s*\w+\s*\)\s*;|Q_UNUSED\s*\(\s*\w+\s*\)\s*;")
CONSTANT_RE = re.compile(
    r"^(nullptr|NULL|true|false|TRUE|FALSE|-?(0x[0-9a-fA-F]+|\d+(\.\d*)?)[fFuUlL]*|\{\}|\"\"|"
    r"(std::\w+|Q[A-Z]\w*|(qx::\w+::)?(Rect|IntRect|Point|PDE_\w+|CFX_\w+))(<[\w:, *]*>)?\(\)|"
    r"[\w:]+(<[\w:, *]*>)?\{\})$")
KEYWORDS = {"if", "for", "while", "switch", "return", "sizeof", "decltype", "static_assert",
            "alignas", "alignof", "noexcept", "operator", "catch"}


def clean(text):
    """Drops comments, preprocessor lines and the contents of string and character literals."""
    out = []
    i, n = 0, len(text)
    line_start = True
    while i < n:
        c = text[i]
        if line_start and c == "#":
            while i < n and text[i] != "\n":
                if text[i] == "\\" and i + 1 < n and text[i + 1] == "\n":
                    i += 1
                i += 1
            continue
        if c == "/" and i + 1 < n and text[i + 1] == "/":
            while i < n and text[i] != "\n":
                i += 1
            continue
        if c == "/" and i + 1 < n and text[i + 1] == "*":
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("\n" * text.count("\n", i, j))
            i = j
            continue
        if c == "R" and text.startswith('R"', i) and (i == 0 or not text[i - 1].isalnum()):
            m = re.match(r'R"([^(\s]*)\(', text[i:])
            if m:
                end = text.find(")" + m.group(1) + '"', i)
                end = n if end < 0 else end + len(m.group(1)) + 2
                out.append('""' + "\n" * text.count("\n", i, end))
                i = end
                continue
        if c in "\"'":
            if c == "'" and i > 0 and (text[i - 1].isalnum()) and i + 1 < n and text[i + 1].isalnum():
                i += 1  # digit separator
                continue
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(c + c)
            i = j + 1
            continue
        out.append(c)
        line_start = c == "\n" or (line_start and c in " \t")
        i += 1
    return "".join(out)


def match_close(text, i, open_c, close_c):
    """Index just past the bracket that closes the one at text[i]."""
    depth = 0
    n = len(text)
    while i < n:
        c = text[i]
        if c == open_c:
            depth += 1
        elif c == close_c:
            depth -= 1
            if depth == 0:
                return i + 1
        i += 1
    return n


def base_names(bases):
    names = []
    depth = 0
    part = ""
    for c in bases or "":
        if c == "<":
            depth += 1
        elif c == ">":
            depth -= 1
        elif c == "," and depth == 0:
            names.append(part)
            part = ""
            continue
        elif depth == 0:
            part += c
    names.append(part)
    out = []
    for p in names:
        words = [w for w in re.findall(r"[\w:]+", p)
                 if w not in ("public", "protected", "private", "virtual")]
        if words:
            out.append(words[-1].split("::")[-1])
    return out


def answer(body):
    """The constant a do-nothing body returns ("" when it returns nothing), else None."""
    inner = UNUSED_RE.sub("", body[1:-1]).strip()
    if not inner:
        return ""
    m = re.match(r"^return\s*(.*?)\s*;$", inner, re.S)
    value = " ".join(m.group(1).split()) if m else None
    return value if value is not None and (not value or CONSTANT_RE.match(value)) else None


def is_do_nothing(body):
    return answer(body) is not None


class Index:
    def __init__(self):
        self.bases = {}  # class -> set of base names
        self.declared = {}  # class -> set of operation names it declares
        self.virtual = {}  # class -> operations it declares virtual, override or final
        self.bodies = {}  # (class, operation) -> [declarations with behaviour, do-nothing bodies]
        self.empty = {}  # (class, operation) -> "file:line" of its first do-nothing body
        self.answers = {}  # (class, operation) -> the constants its do-nothing bodies return
        self.pure = set()  # (class, operation) declared = 0
        self.calls = {}  # operation name -> files that call it through . -> ::
        self.words = {}  # file -> identifiers it names
        self.aliases = {}  # alias -> class name

    def count(self, cls, op, value, where=None):
        """Counts a body of the operation: value is the constant it answers, None when it acts."""
        counts = self.bodies.setdefault((cls, op), [0, 0])
        counts[0 if value is None else 1] += 1
        if value is not None:
            self.empty.setdefault((cls, op), where)
            self.answers.setdefault((cls, op), set()).add(value)

    def add_file(self, path, shown):
        with open(path, encoding="utf-8", errors="replace") as f:
            text = clean(f.read())
        for m in re.finditer(r"(?:\.|->|::)\s*(~?\w+)\s*\(", text):
            self.calls.setdefault(m.group(1), set()).add(shown)
        self.words[shown] = set(re.findall(r"\w+", text))
        for m in re.finditer(r"\busing\s+(\w+)\s*=\s*(?:typename\s+)?([\w:]+)\s*;", text):
            self.aliases.setdefault(m.group(1), m.group(2).split("::")[-1])
        for m in re.finditer(r"\btypedef\s+(?:class\s+|struct\s+)?([\w:]+)\s+(\w+)\s*;", text):
            self.aliases.setdefault(m.group(2), m.group(1).split("::")[-1])
        spans = []
        for m in CLASS_RE.finditer(text):
            open_at = m.end() - 1
            spans.append((open_at, match_close(text, open_at, "{", "}"), m.group(2), m.group(3)))
        outside = list(text)
        for open_at, close_at, name, bases in spans:
            for k in range(open_at, min(close_at, len(outside))):
                if outside[k] != "\n":
                    outside[k] = " "
            self.bases.setdefault(name, set()).update(base_names(bases))
            declared = self.declared.setdefault(name, set())
            virtual = self.virtual.setdefault(name, set())
            inner = [(a, b) for a, b, _, _ in spans if open_at < a < close_at]
            body = text[open_at + 1:close_at - 1]
            offset = open_at + 1
            # Blank the nested classes and the bodies of inline functions out of this class.
            masked = list(body)
            for a, b in inner:
                for k in range(a - offset, min(b - offset, len(masked))):
                    if masked[k] != "\n":
                        masked[k] = " "
            masked = "".join(masked)
            pos = 0
            while True:
                m = DECL_RE.search(masked, pos)
                if not m:
                    break
                op = m.group(1)
                paren = m.end() - 1
                after_paren = match_close(masked, paren, "(", ")")
                tail = re.match(r"[\s\w&:<>\-,*]*?(\{|;|=\s*0\s*;|=\s*default|=\s*delete|:)",
                                masked[after_paren:])
                pos = after_paren
                if op in KEYWORDS or op == name or op.startswith("~"):
                    if tail and tail.group(1) == "{":
                        pos = match_close(masked, after_paren + tail.start(1), "{", "}")
                    continue
                declared.add(op)
                head = masked[max(0, masked.rfind(";", 0, m.start()) + 1,
                                  masked.rfind("}", 0, m.start()) + 1,
                                  masked.rfind("{", 0, m.start()) + 1):m.start()]
                specifiers = masked[after_paren:after_paren + tail.start(1)] if tail else ""
                if re.search(r"\bvirtual\b", head) or re.search(r"\b(override|final)\b",
                                                                 specifiers):
                    virtual.add(op)
                if tail and tail.group(1) == "{":
                    brace = after_paren + tail.start(1)
                    end = match_close(masked, brace, "{", "}")
                    line = text.count("\n", 0, offset + m.start()) + 1
                    self.count(name, op, answer(masked[brace:end]), f"{shown}:{line}")
                    pos = end
                elif tail and re.match(r"=\s*0", tail.group(1)):
                    self.pure.add((name, op))
                elif tail and tail.group(1) == ";":
                    # Defined elsewhere; an out-of-line do-nothing body is counted against it.
                    self.count(name, op, None)
        # Out-of-line definitions: Class::Operation(...) [specifiers] { body }.
        outside = "".join(outside)
        for m in re.finditer(r"\b(\w+)\s*::\s*(~?\w+)\s*\(", outside):
            cls, op = m.group(1), m.group(2)
            if op in KEYWORDS or op == cls or op.startswith("~"):
                continue
            after_paren = match_close(outside, m.end() - 1, "(", ")")
            tail = re.match(r"\s*(?:const\b\s*|noexcept\b\s*|override\b\s*|final\b\s*)*\{",
                            outside[after_paren:])
            if not tail:
                continue
            brace = after_paren + tail.end() - 1
            value = answer(outside[brace:match_close(outside, brace, "{", "}")])
            if value is not None:
                line = text.count("\n", 0, m.start()) + 1
                self.count(cls, op, value, f"{shown}:{line}")
                self.bodies[(cls, op)][0] -= 1  # the declaration counted as behaviour

    def has_behaviour(self, cls, op):
        behaviour, _ = self.bodies.get((cls, op), (0, 0))
        return behaviour > 0

    def derived_implements(self, cls, op):
        """Whether a class deriving from cls gives the operation a behaviour of its own: a body
        that acts or answers another constant than the slot's."""
        own = self.answers.get((cls, op), set())
        for other in self.bases:
            if other == cls or cls not in self.ancestors(other):
                continue
            if self.has_behaviour(other, op) or self.answers.get((other, op), set()) - own:
                return True
        return False

    def ancestors(self, cls):
        seen = set()
        stack = [cls]
        while stack:
            cur = stack.pop()
            for b in self.bases.get(cur, ()):
                b = self.aliases.get(b, b)
                if b not in seen:
                    seen.add(b)
                    stack.append(b)
        return seen

    def called(self, cls, op):
        """Whether a file that calls the operation names its class or a class derived from it."""
        names = {cls} | {a for a, c in self.aliases.items() if c == cls}
        names |= {o for o in self.bases if cls in self.ancestors(o)}
        return any(names & self.names_of(f) for f in self.calls.get(op, ()))

    def names_of(self, shown):
        """The identifiers of a file and of its own header (same stem, .h beside it)."""
        words = self.words.get(shown, set())
        stem, ext = os.path.splitext(shown)
        if ext != ".h":
            words = words | self.words.get(stem + ".h", set())
        return words

    def silent(self):
        """Each called virtual operation whose own body does nothing, where no class deriving from
        its class gives it a body that does something (an override that does nothing too counts
        as none)."""
        found = {}
        for (cls, op), where in sorted(self.empty.items()):
            if (cls, op) in self.pure or self.has_behaviour(cls, op):
                continue
            if op not in self.virtual.get(cls, ()):
                continue
            if any(op in self.declared.get(c, ()) for c in self.ancestors(cls)):
                continue  # an override: its slot is the base's operation
            if self.called(cls, op) and not self.derived_implements(cls, op):
                found[f"{cls}::{op}"] = where
        return found


def read_list(path):
    listed = {}
    faults = []
    if not os.path.exists(path):
        return listed, faults
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            name, _, reason = line.partition(":")
            if _ and reason.startswith(":"):  # Class::Operation: reason
                rest = reason[1:]
                op, _, reason = rest.partition(":")
                name = f"{name}::{op.strip()}"
            if not reason.strip():
                faults.append(f"scripts/empty_slots.txt:{number}: {name.strip()} has no reason")
            elif re.match(r"\s*(gap|pending)\s*:", reason, re.I):
                # A behaviour the program lacks is built in the real class, not listed.
                faults.append(f"scripts/empty_slots.txt:{number}: {name.strip()} is marked as a "
                              "gap: implement it; only a slot with no counterpart here is listed")
            listed[name.strip()] = reason.strip()
    return listed, faults


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    root = args[0] if args else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    index = Index()
    src = os.path.join(root, "src")
    for dirpath, dirnames, filenames in os.walk(src):
        dirnames.sort()
        for name in sorted(filenames):
            if name.endswith(SOURCE_EXT):
                path = os.path.join(dirpath, name)
                index.add_file(path, os.path.relpath(path, root).replace(os.sep, "/"))
    silent = index.silent()
    if "--list" in sys.argv:
        for name, where in silent.items():
            print(f"{where}: {name}")
        return 0
    listed, faults = read_list(os.path.join(root, "scripts", "empty_slots.txt"))
    for name, where in silent.items():
        if name not in listed:
            faults.append(f"{where}: {name} is called, does nothing and no class overrides it; "
                          "implement it or list it in scripts/empty_slots.txt with its reason")
    for name in listed:
        if name not in silent:
            faults.append(f"scripts/empty_slots.txt: {name} is no longer a silent slot; "
                          "take it off the list")
    for fault in faults:
        print(fault)
    if faults:
        print(f"check_slots: {len(faults)} fault(s)")
        return 1
    print(f"check_slots: {len(silent)} silent slot(s), each with its reason")
    return 0


if __name__ == "__main__":
    sys.exit(main())
