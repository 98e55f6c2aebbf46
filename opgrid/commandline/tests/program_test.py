#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The program's command line, run as a user or a script runs it: the commands
that print and end without a window need no display, print what they say and
end with their status.

program_test.py [--launcher WORD]... PROGRAM
The launcher words go in front of the program (the Windows build runs it
through scripts/wine-run)."""
import os
import sys
import tempfile
import unittest

LAUNCHER = []
PROGRAM = None


def intel_hex(data):
    """One data record from address 0 and the end record."""
    record = bytes([len(data), 0, 0, 0]) + bytes(data)
    checksum = (-sum(record)) & 0xFF
    return ":" + (record + bytes([checksum])).hex().upper() + "\r\n:00000001FF\r\n"


def run(*words, env_extra=None):
    import subprocess
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    if LAUNCHER:
        # Wine draws nothing for these commands either, but its session needs
        # the display it was started on.
        env.update({k: v for k, v in os.environ.items() if k == "DISPLAY"})
    env.update(env_extra or {})
    done = subprocess.run(LAUNCHER + [PROGRAM] + list(words), capture_output=True, env=env, timeout=120)
    return done.returncode, done.stdout.decode("utf-8").replace("\r\n", "\n"), done.stderr.decode("utf-8")


class CommandLine(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.config = {"XDG_CONFIG_HOME": self.folder.name}

    def tearDown(self):
        self.folder.cleanup()

    def file(self, name, text):
        path = os.path.join(self.folder.name, name)
        with open(path, "w", newline="") as f:
            f.write(text)
        return path

    def test_version(self):
        self.assertEqual(run("--version"), (0, "opgrid 2.0\n", ""))

    def test_the_blinker_over_two_seconds(self):
        blink = self.file("blink.hex", intel_hex([0x11, 0x28, 0x10, 0x28, 0x34]))
        status, out, err = run("--simulate", blink, "--ms", "2100")
        self.assertEqual((status, err), (0, ""))
        self.assertEqual(out, "0\tPort=1\n500\tPort=0\n1000\tPort=1\n1500\tPort=0\n2000\tPort=1\n")

    def test_an_instruction_the_board_does_not_have(self):
        program = self.file("ff.hex", intel_hex([0x11, 0xFF]))
        status, out, _ = run("--simulate", program)
        self.assertEqual(status, 1)
        self.assertEqual(out, "0\tPort=1\n0\tHalt: An Adresse 1 steht FF, kein Befehl des Boards\n")

    def test_a_file_that_cannot_be_read(self):
        status, out, err = run("--simulate", os.path.join(self.folder.name, "missing.hex"))
        self.assertEqual((status, out), (2, ""))
        self.assertIn("missing.hex", err)

    def test_list_ports_ends_well(self):
        status, out, err = run("--list-ports", env_extra=self.config)
        self.assertEqual((status, err), (0, ""))
        for line in out.splitlines():
            self.assertGreaterEqual(len(line.split("\t")), 3, line)

    def test_anything_else_is_refused_with_the_usage(self):
        if LAUNCHER:
            self.skipTest("Windows answers a refused command line in a message box")
        for words in (["--help"], ["--version", "x.hex"], ["a.hex", "b.hex"]):
            with self.subTest(words=words):
                status, out, err = run(*words)
                self.assertEqual((status, out), (2, ""))
                self.assertEqual(err.splitlines()[0], "Aufruf: opgrid [--] [PROGRAMM.hex]")


if __name__ == "__main__":
    arguments = sys.argv[1:]
    while len(arguments) > 1 and arguments[0] == "--launcher":
        LAUNCHER.append(arguments[1])
        arguments = arguments[2:]
    PROGRAM = arguments[0]
    unittest.main(argv=[sys.argv[0]], verbosity=2)
