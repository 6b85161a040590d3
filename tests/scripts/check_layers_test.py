#!/usr/bin/env python3
"""scripts/check_layers.py on small trees it makes: a library's includes must follow its CMake
dependencies, directly or transitively."""

import os
import subprocess
import sys
import tempfile
import unittest

SCRIPTS = os.environ.get("QX_SCRIPTS") or os.path.join(
    os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts")
CHECK = os.path.join(SCRIPTS, "check_layers.py")

CMAKE = {
    "src/CMakeLists.txt": "qx_add_subfolders()\n",
    "src/host/CMakeLists.txt": "qx_folder_library(qx_host LIBS Qt6::Core)\n",
    "src/viewer/CMakeLists.txt": "qx_folder_library(qx_viewer LIBS qx_host Qt6::Core)\n",
    "src/document/CMakeLists.txt": "# the model\nqx_folder_library(qx_document LIBS qx_host\n  Qt6::Core)\n",
    "src/view/CMakeLists.txt": "qx_folder_library(qx_view LIBS qx_viewer qx_document)\n",
    "src/annot/CMakeLists.txt": "qx_folder_library(qx_annot LIBS qx_view)\nadd_subdirectory(note)\n",
    "src/annot/note/CMakeLists.txt": "qx_folder_library(qx_annot_note LIBS qx_annot)\n",
    "src/shell/CMakeLists.txt": "add_library(qx_shell STATIC ${S})\n"
                                "target_link_libraries(qx_shell PUBLIC qx_group)\n"
                                "add_library(qx_group INTERFACE)\n"
                                "target_link_libraries(qx_group INTERFACE qx_annot_note)\n",
}

SOURCES = {
    "src/host/app.h": "#pragma once\n#include <QString>\n",
    "src/host/app_impl.h": '#pragma once\n#include "host/app.h"\n',
    "src/host/app_impl.cpp": '#include "host/app_impl.h"\n',
    "src/viewer/text_select.h": '#pragma once\n#include "host/app.h"\n',
    "src/document/document.cpp": '#include "document.h"\n#include "host/app.h"\n',
    "src/document/document.h": "#pragma once\n",
    "src/view/doc_view.h": '#pragma once\n#include "viewer/text_select.h"\n',
    "src/view/view.cpp": '#include "view/doc_view.h"\n#include "document/document.h"\n',
    "src/annot/note/note.cpp": '#include "host/app.h"\n#include "annot/annot.h"\n',
    "src/annot/annot.h": '#pragma once\n#include "view/doc_view.h"\n',
    "src/annot/note/note.h": "#pragma once\n",
    "src/shell/main.cpp": '#include "annot/note/note.h"\n#include "view/doc_view.h"\n'
                          '#include "host/app_impl.h"\n',
}


class CheckLayersTest(unittest.TestCase):
    def make_tree(self, extra=None):
        root = tempfile.mkdtemp(prefix="qx_layers_")
        self.addCleanup(lambda: subprocess.run(["rm", "-rf", root]))
        files = dict(CMAKE)
        files.update(SOURCES)
        files.update(extra or {})
        for rel, text in files.items():
            path = os.path.join(root, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
        return root

    def run_check(self, root):
        return subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)

    def test_tree_following_its_dependencies_passes(self):
        # Direct, transitive, own-folder and through-an-interface-library includes are fine.
        result = self.run_check(self.make_tree())
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_document_including_view_fails_naming_file_and_line(self):
        root = self.make_tree({
            "src/document/document_view.cpp":
                '#include "document/document.h"\n#include <vector>\n#include "view/doc_view.h"\n',
        })
        result = self.run_check(root)
        self.assertEqual(result.returncode, 1, result.stdout)
        self.assertIn("src/document/document_view.cpp:3:", result.stdout)
        self.assertIn("view/doc_view.h", result.stdout)
        self.assertEqual(result.stdout.count("does not depend on"), 1, result.stdout)

    def test_faults_in_sub_library_and_header_are_each_named(self):
        cases = [
            ("src/annot/annot.h", '#pragma once\n#include "annot/note/note.h"\n', 2),
            ("src/viewer/text_select.h", '#pragma once\n\n#include "view/doc_view.h"\n', 3),
            ("src/host/app.h", '#include "document/document.h"\n', 1),
        ]
        for rel, text, line in cases:
            with self.subTest(rel):
                result = self.run_check(self.make_tree({rel: text}))
                self.assertEqual(result.returncode, 1, result.stdout)
                self.assertIn(f"{rel}:{line}:", result.stdout)

    def test_concrete_host_below_the_shell_fails_naming_file_and_line(self):
        # Every library depends on qx_host, yet only src/host and src/shell include the
        # concrete host; the fault names the file and line once.
        cases = [
            ("src/document/document.cpp", '#include "document.h"\n#include "host/app_impl.h"\n', 2),
            ("src/annot/note/note.h", '#pragma once\n\n\n#include "host/app_impl.h"\n', 4),
            ("src/viewer/text_select.h", '#include "host/app_impl.h"\n', 1),
        ]
        for rel, text, line in cases:
            with self.subTest(rel):
                result = self.run_check(self.make_tree({rel: text}))
                self.assertEqual(result.returncode, 1, result.stdout)
                self.assertIn(f"{rel}:{line}:", result.stdout)
                self.assertIn("host/app_impl.h", result.stdout)
                self.assertEqual(result.stdout.count(f"{rel}:"), 1, result.stdout)


if __name__ == "__main__":
    unittest.main()
