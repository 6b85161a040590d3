#!/usr/bin/env python3
"""Every bench program given on the command line answers --help and -h with its usage (exit 0,
text on stdout) and leaves its working folder, its HOME and its temporary folder empty."""

import os
import subprocess
import sys
import tempfile
import unittest

PROGRAMS = sys.argv[1:]


def tree(folder):
    return sorted(os.path.relpath(os.path.join(d, n), folder)
                  for d, dirs, files in os.walk(folder) for n in dirs + files)


class EveryBenchAnswersHelp(unittest.TestCase):
    def test_help_writes_nothing(self):
        self.assertGreater(len(PROGRAMS), 20, "the bench programs were not passed")
        for program in PROGRAMS:
            for flag in ("--help", "-h"):
                with self.subTest(program=os.path.basename(program), flag=flag), \
                        tempfile.TemporaryDirectory() as top:
                    folders = [os.path.join(top, n) for n in ("work", "home", "tmp")]
                    for f in folders:
                        os.mkdir(f)
                    env = dict(os.environ, HOME=folders[1], TMPDIR=folders[2],
                               XDG_RUNTIME_DIR=folders[2], QT_QPA_PLATFORM="offscreen")
                    run = subprocess.run([program, flag], cwd=folders[0], env=env,
                                         capture_output=True, timeout=60)
                    self.assertEqual(run.returncode, 0, run.stderr.decode(errors="replace"))
                    self.assertGreater(len(run.stdout.strip()), 40)
                    for f in folders:
                        self.assertEqual(tree(f), [], f)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
