# SPDX-License-Identifier: MIT
"""Drives liblineio.so as a foreign-function caller would, through ctypes: every
function of the export list (lineio_exports.h) is bound with the types the list
gives it, and the library is driven on pseudo-terminals that the device map in a
temporary config directory names COM1 and COM2. Unloading the library
(dlclose) and loading it again must find both ports free.
Usage: ctypes_test.py path/to/liblineio.so path/to/lineio_exports.h"""
import _ctypes
import ctypes
import os
import re
import sys
import tempfile
import time

TYPES = {
    "int32_t": ctypes.c_int32,
    "double": ctypes.c_double,
    "const char *": ctypes.c_char_p,
    "void": None,
}
ENTRY = re.compile(r"^LINEIO_EXPORT\( *(\d+), *([A-Z][A-Z0-9]*), *([012]), *([^,]*[^ ,]) *, *\(([^()]*)\)\)$")


def read_exports(path):
    """The list's entries as (ordinal, name, slot, result type, [parameter types])."""
    exports = []
    for line in open(path):
        if not line.startswith("LINEIO_EXPORT("):
            continue
        match = ENTRY.match(line.rstrip("\n"))
        if not match:
            raise ValueError("not an export entry: " + line)
        ordinal, name, slot, result, parameters = match.groups()
        types = []
        if parameters != "void":
            for parameter in parameters.split(","):
                kind = re.match(r"\s*(int32_t|double|const char \*)", parameter)
                if not kind:
                    raise ValueError("%s: unknown parameter type in %r" % (name, parameter))
                types.append(TYPES[kind.group(1)])
        exports.append((int(ordinal), name, int(slot), TYPES[result], types))
    return exports


def bind(library_path, exports):
    lib = ctypes.CDLL(library_path)
    for _, name, _, result, parameters in exports:
        function = getattr(lib, name)
        function.argtypes = parameters
        function.restype = result
    return lib


def unload(lib):
    _ctypes.dlclose(lib._handle)


def main(library_path, exports_path):
    failures = []

    def check(condition, what):
        if not condition:
            failures.append(what)

    exports = read_exports(exports_path)
    check([e[0] for e in exports] == list(range(1, 44)), "the list gives the ordinals 1 to 43 in order")

    with tempfile.TemporaryDirectory(prefix="lineio-ctypes-") as root:
        os.mkdir(os.path.join(root, "lineio"))
        for n in range(1, 256):  # nothing may fall back to /dev/ttyS*
            os.symlink(os.path.join(root, "absent"), os.path.join(root, "lineio", "com%d" % n))
        masters = []
        for n in (1, 2):
            master, slave = os.openpty()
            slave_path = os.ttyname(slave)
            os.close(slave)
            entry = os.path.join(root, "lineio", "com%d" % n)
            os.remove(entry)
            os.symlink(slave_path, entry)
            masters.append(master)
        os.environ["XDG_CONFIG_HOME"] = root

        lib = bind(library_path, exports)
        check(lib.OPENCOM(b"COM1:19200,N,8,1") == 1, "OPENCOM opens the mapped pty")
        check(lib.TIMEOUTS(500) != 0, "TIMEOUTS")
        lib.SENDSTRING(b"hello\r\n")
        got = b""
        deadline = time.monotonic() + 2
        while len(got) < 7 and time.monotonic() < deadline:
            got += os.read(masters[0], 64)
        check(got == b"hello\r\n", "SENDSTRING sends the text as given, got %r" % got)
        os.write(masters[0], b"answer\rrest")
        check(lib.READSTRING() == b"answer", "READSTRING up to the carriage return")
        check(lib.READSTRING() == b"rest", "READSTRING ends at the timeout")
        lib.CLOSECOM()
        check(lib.OPENCOM(b"COM3:19200,N,8,1") == 0, "OPENCOM of an absent port")
        lib.CLOSECOM()

        check(lib.TIMEINIT() != 0, "TIMEINIT")
        start = lib.TIMEREAD()
        wall = time.monotonic()
        lib.DELAY(50.0)
        elapsed = lib.TIMEREAD() - start
        wall = (time.monotonic() - wall) * 1000
        check(50.0 <= elapsed < 1000.0, "DELAY(50) takes 50 ms of clock time, took %.3f" % elapsed)
        check(wall >= 49.0, "DELAY(50) takes 50 ms of wall time, took %.3f" % wall)

        # Unload with both slots open: the unload closes both, so the next
        # load can claim both ports again.
        check(lib.OPENCOM(b"COM1:19200,N,8,1") == 1, "OPENCOM before the unload")
        check(lib.OPENCOM2(b"COM2:19200,N,8,1") == 1, "OPENCOM2 before the unload")
        unload(lib)
        try:
            ctypes.CDLL(library_path, mode=os.RTLD_NOLOAD)
            failures.append("dlclose did not unload the library")
        except OSError:
            pass
        lib = bind(library_path, exports)
        check(lib.OPENCOM(b"COM1:19200,N,8,1") == 1, "after a reload OPENCOM claims COM1 again")
        check(lib.OPENCOM2(b"COM2:19200,N,8,1") == 1, "after a reload OPENCOM2 claims COM2 again")
        check(lib.SENDBYTE2(0x32) != 0, "slot 2 works after the reload")
        lib.CLOSECOM()
        lib.CLOSECOM2()
        unload(lib)
        for master in masters:
            os.close(master)

    for failure in failures:
        print("FAILED:", failure)
    print("%d checks failed" % len(failures) if failures else "all checks passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
