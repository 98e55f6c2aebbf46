"""Drives liblineio.so as a foreign-function caller would, through ctypes, on a
pseudo-terminal that the device map in a temporary config directory names
COM1. Usage: ctypes_test.py path/to/liblineio.so"""
import ctypes
import os
import sys
import tempfile
import time


def main(library_path):
    with tempfile.TemporaryDirectory(prefix="lineio-ctypes-") as root:
        os.mkdir(os.path.join(root, "lineio"))
        for n in range(1, 10):  # nothing may fall back to /dev/ttyS*
            os.symlink(os.path.join(root, "absent"), os.path.join(root, "lineio", "com%d" % n))
        master, slave = os.openpty()
        slave_path = os.ttyname(slave)
        os.close(slave)
        entry = os.path.join(root, "lineio", "com1")
        os.remove(entry)
        os.symlink(slave_path, entry)
        os.environ["XDG_CONFIG_HOME"] = root

        lib = ctypes.CDLL(library_path)
        lib.OPENCOM.argtypes = [ctypes.c_char_p]
        lib.OPENCOM.restype = ctypes.c_int32
        lib.TIMEOUTS.argtypes = [ctypes.c_int32]
        lib.TIMEOUTS.restype = ctypes.c_int32
        lib.SENDSTRING.argtypes = [ctypes.c_char_p]
        lib.SENDSTRING.restype = None
        lib.READSTRING.argtypes = []
        lib.READSTRING.restype = ctypes.c_char_p
        lib.CLOSECOM.argtypes = []
        lib.CLOSECOM.restype = None
        lib.TIMEINIT.restype = ctypes.c_int32
        lib.TIMEREAD.restype = ctypes.c_double
        lib.DELAY.argtypes = [ctypes.c_double]
        lib.DELAY.restype = None

        failures = []

        def check(condition, what):
            if not condition:
                failures.append(what)

        check(lib.OPENCOM(b"COM1:19200,N,8,1") == 1, "OPENCOM opens the mapped pty")
        check(lib.TIMEOUTS(500) != 0, "TIMEOUTS")
        lib.SENDSTRING(b"hello\r\n")
        got = b""
        deadline = time.monotonic() + 2
        while len(got) < 7 and time.monotonic() < deadline:
            got += os.read(master, 64)
        check(got == b"hello\r\n", "SENDSTRING sends the text as given, got %r" % got)
        os.write(master, b"answer\rrest")
        check(lib.READSTRING() == b"answer", "READSTRING up to the carriage return")
        check(lib.READSTRING() == b"rest", "READSTRING ends at the timeout")
        lib.CLOSECOM()
        check(lib.OPENCOM(b"COM2:19200,N,8,1") == 0, "OPENCOM of an absent port")
        lib.CLOSECOM()

        check(lib.TIMEINIT() != 0, "TIMEINIT")
        start = lib.TIMEREAD()
        wall = time.monotonic()
        lib.DELAY(50.0)
        elapsed = lib.TIMEREAD() - start
        wall = (time.monotonic() - wall) * 1000
        check(50.0 <= elapsed < 1000.0, "DELAY(50) takes 50 ms of clock time, took %.3f" % elapsed)
        check(wall >= 49.0, "DELAY(50) takes 50 ms of wall time, took %.3f" % wall)
        os.close(master)

        for failure in failures:
            print("FAILED:", failure)
        print("%d checks failed" % len(failures) if failures else "all checks passed")
        return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
