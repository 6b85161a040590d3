#!/usr/bin/env python3
"""scripts/check_slots.py on small trees it makes: a called do-nothing virtual that no class
overrides must be listed in scripts/empty_slots.txt with its reason."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SCRIPTS = os.environ.get("QX_SCRIPTS") or os.path.join(
    os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts")
CHECK = os.path.join(SCRIPTS, "check_slots.py")

FACADE = """#pragma once
// Hooks of the document facade; Notify() is only named in this comment.
class IPDE_PEDocument {
public:
    virtual ~IPDE_PEDocument() = default;
    virtual int GetPageCount() = 0;
    virtual void Invalidate(int page) { (void)page; }
    virtual bool IsSecured() { return false; }
    virtual const char* Name() { return m_name; }
    virtual int Count() { return m_count; }
    int m_count = 0;
    const char* m_name = "doc";
};
"""

IMPL = """#pragma once
#include "host/pe_document.h"
class CPE_DocumentImpl : public IPDE_PEDocument {
public:
    int GetPageCount() override { return 1; }
    void Invalidate(int page) override;
};
"""

CALLER = """#include "host/pe_document.h"
void repaint(IPDE_PEDocument* doc)
{
    doc->Invalidate(0);
    if (doc->IsSecured() || doc->Name() || doc->Count())
        return;
}
"""


class CheckSlotsTest(unittest.TestCase):
    def make_tree(self, files, listed=""):
        root = tempfile.mkdtemp(prefix="qx_slots_")
        self.addCleanup(shutil.rmtree, root)
        files = dict(files)
        files["scripts/empty_slots.txt"] = "# silent slots\n" + listed
        for rel, text in files.items():
            path = os.path.join(root, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
        return root

    def run_check(self, root):
        return subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)

    def base(self):
        return {"src/host/pe_document.h": FACADE, "src/document/document_impl.h": IMPL,
                "src/annot/repaint.cpp": CALLER}

    def test_only_called_do_nothing_slots_without_override_are_listed(self):
        root = self.make_tree(self.base())
        listing = subprocess.run([sys.executable, CHECK, root, "--list"], capture_output=True,
                                 text=True).stdout
        # Invalidate is overridden, Name and Count answer members; IsSecured is silent.
        self.assertIn("src/host/pe_document.h:8: IPDE_PEDocument::IsSecured", listing)
        self.assertEqual(len(listing.splitlines()), 1, listing)

    def test_new_called_unimplemented_slot_fails_until_listed_with_reason(self):
        cases = [
            ("", 1, "IPDE_PEDocument::IsSecured is called"),
            ("IPDE_PEDocument::IsSecured:\n", 1, "has no reason"),
            ("IPDE_PEDocument::IsSecured: gap: the host leaves it out\n", 1, "marked as a gap"),
            ("IPDE_PEDocument::IsSecured: pending: built elsewhere\n", 1, "marked as a gap"),
            ("IPDE_PEDocument::IsSecured: Gap: the host leaves it out\n", 1, "marked as a gap"),
            ("IPDE_PEDocument::IsSecured:  PENDING : built elsewhere\n", 1, "marked as a gap"),
            ("IPDE_PEDocument::IsSecured: no security handler in this host\n", 0, "each with"),
        ]
        for listed, code, said in cases:
            with self.subTest(listed=listed):
                result = self.run_check(self.make_tree(self.base(), listed))
                self.assertEqual(result.returncode, code, result.stdout)
                self.assertIn(said, result.stdout)

    def test_overriding_the_slot_or_stale_entry(self):
        files = self.base()
        files["src/document/document_impl.h"] = IMPL.replace(
            "    void Invalidate(int page) override;\n",
            "    void Invalidate(int page) override;\n    bool IsSecured() override;\n")
        self.assertEqual(self.run_check(self.make_tree(files)).returncode, 0)
        # The entry of a slot that is implemented now must go.
        result = self.run_check(self.make_tree(files, "IPDE_PEDocument::IsSecured: pending\n"))
        self.assertEqual(result.returncode, 1, result.stdout)
        self.assertIn("no longer a silent slot", result.stdout)

    def test_override_that_does_nothing_leaves_the_slot_silent(self):
        # (override added to the impl, out-of-line body in its .cpp, slot silent)
        cases = [
            ("    bool IsSecured() override { return false; }\n", "", True),
            ("    bool IsSecured() override;\n",
             "bool CPE_DocumentImpl::IsSecured() { return false; }\n", True),
            ("    bool IsSecured() override;\n",
             "bool CPE_DocumentImpl::IsSecured() const { return m_secured; }\n", False),
            ("    bool IsSecured() override;\n", "", False),
            # Another constant than the slot's is an answer of its own.
            ("    bool IsSecured() override { return true; }\n", "", False),
            ("    bool IsSecured() override { return m_locked; }\n", "", False),
        ]
        for override, body, silent in cases:
            with self.subTest(override=override, body=body):
                files = self.base()
                files["src/document/document_impl.h"] = IMPL.replace(
                    "    void Invalidate(int page) override;\n",
                    "    void Invalidate(int page) override;\n" + override)
                files["src/document/document_impl.cpp"] = \
                    '#include "document/document_impl.h"\n' + body
                listing = subprocess.run([sys.executable, CHECK, self.make_tree(files), "--list"],
                                         capture_output=True, text=True).stdout
                self.assertEqual("IPDE_PEDocument::IsSecured" in listing, silent, listing)
                self.assertEqual(len(listing.splitlines()), 1 if silent else 0, listing)

    def test_out_of_line_do_nothing_slot_is_silent(self):
        files = self.base()
        files["src/host/pe_document.h"] = FACADE.replace(
            "    virtual bool IsSecured() { return false; }\n", "    virtual bool IsSecured();\n")
        files["src/host/pe_document.cpp"] = '#include "host/pe_document.h"\n' \
            "bool IPDE_PEDocument::IsSecured()\n{\n    return false;\n}\n"
        listing = subprocess.run([sys.executable, CHECK, self.make_tree(files), "--list"],
                                 capture_output=True, text=True).stdout
        self.assertIn("src/host/pe_document.cpp:2: IPDE_PEDocument::IsSecured", listing)

    def test_slot_whose_calls_never_name_its_class_is_not_silent(self):
        files = self.base()
        files["src/annot/repaint.cpp"] = "struct Other { bool IsSecured(); };\n" \
            "bool secured(Other* o) { return o->IsSecured(); }\n"
        self.assertEqual(self.run_check(self.make_tree(files)).returncode, 0)


if __name__ == "__main__":
    unittest.main()
