#!/usr/bin/env python3
"""scripts/include_cycles.py on small trees it makes: cycles of .cpp/.h pairs inside a library."""

import os
import subprocess
import sys
import tempfile
import unittest

SCRIPTS = os.environ.get("QX_SCRIPTS") or os.path.join(
    os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts")
CHECK = os.path.join(SCRIPTS, "include_cycles.py")

FILES = {
    "src/CMakeLists.txt": "qx_add_subfolders()\n",
    "src/host/CMakeLists.txt": "qx_folder_library(qx_host LIBS Qt6::Core)\n",
    "src/view/CMakeLists.txt": "qx_folder_library(qx_view LIBS qx_host)\n",
    # view: wnd and record include each other through their .cpp files; wnd_scroll.cpp has no
    # header and belongs to wnd; types.h is below both.
    "src/view/types.h": "#pragma once\n",
    "src/view/wnd.h": '#pragma once\n#include "view/types.h"\n',
    "src/view/wnd.cpp": '#include "view/wnd.h"\n',
    "src/view/wnd_scroll.cpp": '#include "view/wnd.h"\n#include "view/record.h"\n',
    "src/view/record.h": '#pragma once\n#include "view/types.h"\n',
    "src/view/record.cpp": '#include "view/record.h"\n#include "view/wnd.h"\n',
    # host: a.h and b.h include each other, a library of its own.
    "src/host/a.h": '#pragma once\n#include "host/b.h"\n',
    "src/host/b.h": '#pragma once\n#include "a.h"\n',
    "src/host/c.h": '#pragma once\n#include "host/a.h"\n',
}


class IncludeCyclesTest(unittest.TestCase):
    def make_tree(self, extra=None):
        root = tempfile.mkdtemp(prefix="qx_cycles_")
        self.addCleanup(lambda: subprocess.run(["rm", "-rf", root]))
        files = dict(FILES)
        files.update(extra or {})
        for rel, text in files.items():
            path = os.path.join(root, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
        return root

    def run_check(self, root, *args):
        return subprocess.run([sys.executable, CHECK, *args, root], capture_output=True, text=True)

    def test_cycles_of_pairs_are_listed_per_library(self):
        result = self.run_check(self.make_tree())
        self.assertEqual(result.returncode, 0, result.stderr)
        lines = sorted(result.stdout.splitlines())
        self.assertEqual(lines, ["qx_host: 2 files: host/a host/b",
                                 "qx_view: 2 files: view/record view/wnd"])

    def test_limit_fails_on_a_larger_cycle_and_lib_selects(self):
        # types.cpp calling up into the window ties types into the knot.
        root = self.make_tree({"src/view/types.cpp": '#include "view/types.h"\n#include "view/wnd.h"\n'})
        cases = [
            (["--max", "2"], 1, "qx_view: 3 files: view/record view/types view/wnd"),
            (["--max", "3"], 0, "no include cycle of more than 3 files"),
            (["--max", "1", "--lib", "qx_host"], 1, "qx_host: 2 files"),
            (["--max", "2", "--lib", "qx_host"], 0, "no include cycle of more than 2 files"),
        ]
        for args, code, text in cases:
            with self.subTest(args=args):
                result = self.run_check(root, *args)
                self.assertEqual(result.returncode, code, result.stdout + result.stderr)
                self.assertIn(text, result.stdout)
        self.assertNotIn("qx_view", self.run_check(root, "--max", "1", "--lib", "qx_host").stdout)


if __name__ == "__main__":
    unittest.main()
