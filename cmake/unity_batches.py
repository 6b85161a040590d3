#!/usr/bin/env python3
"""Groups a target's sources into unity batches.

Two sources go into different batches when both define a file-local name (in an anonymous
namespace, static or const at namespace scope, a macro or a type alias) that the other defines
too, since one translation unit cannot hold both definitions. Each batch file includes its
sources by paths relative to the batch file; a batch file is rewritten only when it changes.

usage: unity_batches.py LIST_FILE OUT_DIR BATCH_SIZE  (prints the batch files, one a line)
"""
import os
import re
import sys

DECL_SKIP = re.compile(r'^(template|public|private|protected|case|default|return|namespace|'
                       r'extern|friend|typedef|else|do)\b')
KEYWORDS = {'operator', 'if', 'for', 'while', 'switch', 'sizeof', 'decltype', 'alignof',
            'noexcept', 'static_assert', 'return', 'void', 'int', 'bool', 'char', 'double',
            'float', 'auto', 'unsigned', 'long', 'short', 'const', 'constexpr', 'static'}


def strip_code(text):
    """Blanks out comments, string and character literals, keeping line breaks."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if c == '/' and i + 1 < n and text[i + 1] == '/':
            j = text.find('\n', i)
            i = n if j < 0 else j
        elif c == '/' and i + 1 < n and text[i + 1] == '*':
            j = text.find('*/', i + 2)
            j = n if j < 0 else j + 2
            out.append('\n' * text.count('\n', i, j))
            i = j
        elif c == 'R' and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == '_')):
            k = text.find('(', i + 2)
            delim = ')' + text[i + 2:k] + '"'
            j = text.find(delim, k)
            j = n if j < 0 else j + len(delim)
            out.append('""' + '\n' * text.count('\n', i, j))
            i = j
        elif c in '"\'':
            j = i + 1
            while j < n and text[j] != c and text[j] != '\n':
                j += 2 if text[j] == '\\' else 1
            out.append(c + c)
            i = j + 1
        else:
            out.append(c)
            i += 1
    return ''.join(out)


def local_names(path):
    try:
        with open(path, encoding='utf-8', errors='replace') as f:
            text = f.read()
    except OSError:
        return set()
    names = set()
    for m in re.finditer(r'^[ \t]*#[ \t]*define[ \t]+(\w+)', text, re.M):
        names.add('#' + m.group(1))
    code = strip_code(text)
    # scope stack: 'anon', 'ns' or 'other'
    stack = []
    pending = None
    for line in code.split('\n'):
        s = line.strip()
        if s.startswith('#'):
            continue
        # A template's declaration is read as the declaration it introduces.
        s = re.sub(r'^template\s*<[^<>]*(<[^<>]*>[^<>]*)*>\s*', '', s)
        at_ns_scope = all(k in ('anon', 'ns') for k in stack)
        in_anon = 'anon' in stack
        if s and at_ns_scope and pending is None:
            if re.match(r'^namespace\s*\{', s):
                pending = 'anon'
            elif re.match(r'^(inline\s+)?namespace\s+[\w:]+\s*\{', s):
                pending = 'ns'
            elif not DECL_SKIP.match(s) and s[0] not in '}{)':
                local = in_anon or re.match(r'^(static|constexpr|const|inline)\b', s)
                m = re.match(r'^using\s+(\w+)\s*=', s)
                t = re.match(r'^(?:struct|class|enum(?:\s+class)?|union)\s+(\w+)\s*(final\b)?\s*(:|\{|$)', s)
                if m:
                    names.add(m.group(1))
                elif t:
                    # A type defined in a source file is that file's own.
                    names.add(t.group(1))
                elif local and not s.startswith('using '):
                    if re.match(r'^(?:struct|class|enum(?:\s+class)?|union)\s+\w+\s*;', s):
                        pass
                    else:
                        m = re.search(r'([A-Za-z_]\w*)\s*(\(|\[|=|\{|;)', s)
                        if m and m.group(1) not in KEYWORDS:
                            start = m.start(1)
                            macro = start == 0 and re.match(r'^[A-Z_0-9]+$', m.group(1))
                            if s[max(0, start - 2):start] != '::' and not macro:
                                names.add(m.group(1))
        for ch in line:
            if ch == '{':
                stack.append(pending if pending else 'other')
                pending = None
            elif ch == '}':
                if stack:
                    stack.pop()
    return names


def main():
    list_file, out_dir, size = sys.argv[1], sys.argv[2], int(sys.argv[3])
    with open(list_file) as f:
        sources = [l.strip() for l in f if l.strip()]
    names = {s: local_names(s) for s in sources}
    batches = []  # (sources, names)
    for src in sources:
        for batch in batches:
            if len(batch[0]) < size and not (batch[1] & names[src]):
                batch[0].append(src)
                batch[1].update(names[src])
                break
        else:
            batches.append(([src], set(names[src])))
    os.makedirs(out_dir, exist_ok=True)
    written = []
    for index, (members, _) in enumerate(batches):
        path = os.path.join(out_dir, 'batch_%d.cpp' % index)
        content = ''.join('#include "%s"\n' % os.path.relpath(m, out_dir) for m in members)
        old = None
        if os.path.exists(path):
            with open(path) as f:
                old = f.read()
        if old != content:
            with open(path, 'w') as f:
                f.write(content)
        written.append(path)
    for stale in os.listdir(out_dir):
        full = os.path.join(out_dir, stale)
        if stale.startswith('batch_') and full not in written:
            os.remove(full)
    print('\n'.join(written))


if __name__ == '__main__':
    main()
