#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""A machine with one USB adapter and no serial port of its own, as a new
user has it: straight after start, "Open" opens the adapter, without any
set-up, and the adapter keeps the number it was given.

In a private mount namespace, /sys is a small tree laid out as the kernel lays
it out (one FTDI adapter on ttyUSB0; ttyS0 to ttyS3 without a UART behind
them), and /dev holds only what the programs need, the adapter's node (a
pseudo-terminal standing in for it) and its udev name in /dev/serial/by-id/.
Nothing of the machine's own /dev/ttyS* is reachable from inside.

  one_adapter_test.py PROGRAM LINEIO_DIR

LINEIO_DIR is the folder of the build's liblineio.so.1, named to the loader
through LD_LIBRARY_PATH as well: in the sanitizer build, the sanitizer's own
dlopen stands between the program and the loader, so the program's run path
is not searched there.

The test needs root (for the mount namespace), Xvfb, openbox and
python3-xlib; without them it is skipped (exit status 77)."""
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests"))
from x_session import check, end, failures, start_display, start_window_manager, wait_until  # noqa: E402

SKIP = 77
BY_ID = "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"
LINE = "COM3\t/dev/ttyUSB0\tFT232R USB UART (FTDI)\tVID:PID=0403:6001 SER=A50285BI"


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text + "\n")


def link(at, to):
    """A relative link, as sysfs makes them."""
    os.makedirs(os.path.dirname(at), exist_ok=True)
    os.makedirs(to, exist_ok=True)
    os.symlink(os.path.relpath(to, os.path.dirname(at)), at)


def make_sys(sys_root):
    """The kernel's view of one FTDI adapter in USB socket 1-2 and four ttyS
    nodes with no UART behind them."""
    for n in range(4):
        port = f"{sys_root}/devices/platform/serial8250/tty/ttyS{n}"
        write(f"{port}/dev", f"4:{64 + n}")
        write(f"{port}/type", "0")
        link(f"{sys_root}/class/tty/ttyS{n}", port)
    usb = f"{sys_root}/devices/pci0000:00/0000:00:14.0/usb1/1-2"
    for name, value in (("idVendor", "0403"), ("idProduct", "6001"), ("manufacturer", "FTDI"),
                        ("product", "FT232R USB UART"), ("serial", "A50285BI")):
        write(f"{usb}/{name}", value)
    interface = f"{usb}/1-2:1.0"
    write(f"{interface}/bInterfaceNumber", "00")
    link(f"{interface}/subsystem", f"{sys_root}/bus/usb")
    device = f"{interface}/ttyUSB0"
    link(f"{device}/subsystem", f"{sys_root}/bus/usb-serial")
    tty = f"{device}/tty/ttyUSB0"
    write(f"{tty}/dev", "188:0")
    link(f"{tty}/device", device)
    link(f"{sys_root}/class/tty/ttyUSB0", tty)


def mount(*words):
    subprocess.run(["mount"] + list(words), check=True)


def make_dev(folder, adapter):
    """A /dev with what the programs need, the adapter's node and its udev
    name; the machine's /dev stays reachable for them only through binds."""
    old = f"{folder}/olddev"
    os.makedirs(old)
    mount("--rbind", "/dev", old)
    mount("-t", "tmpfs", "-o", "mode=755", "tmpfs", "/dev")
    for name in ("null", "zero", "random", "urandom", "ptmx"):
        open(f"/dev/{name}", "w").close()
        mount("--bind", f"{old}/{name}", f"/dev/{name}")
    for name in ("pts", "shm"):
        os.makedirs(f"/dev/{name}")
        mount("--bind", f"{old}/{name}", f"/dev/{name}")
    os.symlink("/proc/self/fd", "/dev/fd")
    open("/dev/ttyUSB0", "w").close()
    mount("--bind", adapter, "/dev/ttyUSB0")
    os.makedirs("/dev/serial/by-id")
    os.symlink("../../ttyUSB0", f"/dev/serial/by-id/{BY_ID}")


def list_ports(program, environment):
    done = subprocess.run([program, "--list-ports"], capture_output=True, text=True, env=environment, timeout=60)
    return done.returncode, done.stdout


def opens_the_adapter(program, environment, folder):
    """Starts the window on a private display, presses Alt+O ("Open") and
    says whether the program then holds the adapter without having shown a
    message."""
    from Xlib import X, XK, display
    from Xlib.ext import xtest

    xvfb, name = start_display()
    if name is None:
        end(xvfb)
        return check(False, "Xvfb gave a display")
    environment = dict(environment, DISPLAY=name)
    manager = start_window_manager(environment)
    window_program = None
    try:
        screen = None
        for _ in range(100):
            try:
                screen = display.Display(environment["DISPLAY"])
                break
            except Exception:  # the server is still starting
                time.sleep(0.1)
        if not check(screen is not None, "the private display answers"):
            return False
        root = screen.screen().root
        clients = screen.intern_atom("_NET_CLIENT_LIST")
        pid_atom = screen.intern_atom("_NET_WM_PID")

        def windows_of(pid):
            reply = root.get_full_property(clients, X.AnyPropertyType)
            found = []
            for w in reply.value if reply else []:
                window = screen.create_resource_object("window", w)
                owner = window.get_full_property(pid_atom, X.AnyPropertyType)
                if owner and owner.value[0] == pid:
                    found.append(window)
            return found

        wait_until(lambda: root.get_full_property(clients, X.AnyPropertyType) is not None, 10)
        window_program = subprocess.Popen([program], env=environment, cwd=folder, stdout=subprocess.DEVNULL,
                                          stderr=subprocess.DEVNULL)
        shown = wait_until(lambda: windows_of(window_program.pid), 30)
        if not check(bool(shown), "the window opens"):
            return False
        time.sleep(0.5)
        shown[0].set_input_focus(X.RevertToParent, X.CurrentTime)
        screen.sync()
        alt = screen.keysym_to_keycode(XK.XK_Alt_L)
        key = screen.keysym_to_keycode(XK.XK_o)
        xtest.fake_input(screen, X.KeyPress, alt)
        xtest.fake_input(screen, X.KeyPress, key)
        xtest.fake_input(screen, X.KeyRelease, key)
        xtest.fake_input(screen, X.KeyRelease, alt)
        screen.sync()

        def holds_the_adapter():
            fds = f"/proc/{window_program.pid}/fd"
            for fd in os.listdir(fds):
                try:
                    if os.readlink(f"{fds}/{fd}") == "/dev/ttyUSB0":
                        return True
                except OSError:
                    pass
            return False

        held = wait_until(holds_the_adapter, 20)
        check(held, "Alt+O (Open) right after start opens the adapter's COM3")
        check(len(windows_of(window_program.pid)) == 1, "and shows no message")
        return held
    finally:
        if window_program is not None:
            window_program.kill()
            window_program.wait()
        end(manager)
        end(xvfb)


def main():
    program = os.path.abspath(sys.argv[1])
    lineio_dir = os.path.abspath(sys.argv[2])
    if os.environ.get("ONE_ADAPTER_INSIDE") != "1":
        if os.geteuid() != 0 or not all(shutil.which(t) for t in ("unshare", "Xvfb", "openbox")):
            print("one_adapter_test: needs root, unshare, Xvfb and openbox; skipped")
            return SKIP
        try:
            import Xlib  # noqa: F401
        except ImportError:
            print("one_adapter_test: needs python3-xlib; skipped")
            return SKIP
        environment = dict(os.environ, ONE_ADAPTER_INSIDE="1")
        return subprocess.run(["unshare", "-m", "--propagation", "private", sys.executable, __file__, program,
                               lineio_dir], env=environment).returncode

    folder = tempfile.mkdtemp(prefix="opgrid-one-adapter-")
    master, slave = os.openpty()
    adapter = os.ttyname(slave)
    make_sys(f"{folder}/sys")
    mount("--bind", f"{folder}/sys", "/sys")
    make_dev(folder, adapter)
    config = f"{folder}/config"
    environment = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY",
                                                                   "ONE_ADAPTER_INSIDE", "QT_QPA_PLATFORM")}
    environment.update(XDG_CONFIG_HOME=config, HOME=folder, LD_LIBRARY_PATH=lineio_dir)

    status, out = list_ports(program, environment)
    check(status == 0 and out == LINE + "\n", "--list-ports shows the adapter as COM3 with its ids: " + repr(out))
    entry = f"{config}/lineio/com3"
    check(os.path.islink(entry) and os.readlink(entry) == f"/dev/serial/by-id/{BY_ID}",
          "COM3 is written as a link to the adapter's udev name")
    status, again = list_ports(program, environment)
    check(again == out and sorted(os.listdir(f"{config}/lineio")) == ["com3"],
          "a second listing keeps the number and writes nothing more")

    opens_the_adapter(program, environment, folder)
    os.close(master)
    os.close(slave)
    print("one_adapter_test: " + ("all checks passed" if not failures else f"{len(failures)} failed"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
