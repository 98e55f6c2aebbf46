#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""The running window during a transfer, seen from outside its process.

On a private Xvfb display with openbox as the window manager, the window
harness builds the program's window and device link, keys in a program of
20 instructions with the real lineio on a pseudo-terminal as COM1 and keeps
its event loop running. From outside, this script checks while the transfer
runs that the window
  - answers _NET_WM_PING within a second,
  - repaints what another window covered once that window is gone,
  - shows the progress dialog "Übertragung" over it,
and that Esc in the dialog ("Abbrechen") ends the transfer with the message
of how far it got, and that closing the window through the window manager in
the middle of a transfer ends the program at once, without a message.

  live_window_test.py --harness PATH --lineio-dir DIR [--screenshot PNG]
  live_window_test.py --wine PROGRAM.exe [--display :N]

--screenshot also writes the window with its progress dialog as a PNG (with
ImageMagick's convert).
--wine runs the Windows window instead (opgrid_win32_live.exe, with the real
lineio.dll beside it) under Wine, in the Wine prefix of WINEPREFIX, whose COM1
must lead to a pseudo-terminal and whose windows must be managed.
--display uses that display (where the Wine session runs) instead of a new
Xvfb; openbox is started on it for the check and ended after it.
Exits non-zero on any failure.
"""
import argparse
import os
import queue
import select
import shutil
import subprocess
import sys
import tempfile
import threading
import time

from Xlib import X, Xatom, display, error
from Xlib.ext import xtest
from Xlib.protocol import event

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests"))
from x_session import check, end, failures, start_display, start_window_manager, wait_until  # noqa: E402

PROGRAM = [0x11, 0x28, 0x10, 0x28, 0x34] * 4  # 20 instructions


class Harness:
    """The window harness as a child process; its output read line by line."""

    def __init__(self, path, steps, environment, cwd=None):
        self.process = subprocess.Popen([path] + steps, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                        env=environment, text=True, cwd=cwd)
        self.lines = []
        self._queue = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            self._queue.put(line.rstrip("\n"))
        self._queue.put(None)

    def _drain(self):
        while True:
            try:
                line = self._queue.get_nowait()
            except queue.Empty:
                return
            if line is not None:
                self.lines.append(line)

    def value(self, key, seconds):
        """The first output line starting with key=, waiting up to `seconds`."""
        def found():
            self._drain()
            for line in self.lines:
                if line.startswith(key + "="):
                    return line[len(key) + 1:]
            return None
        return wait_until(found, seconds)

    def values(self, key):
        self._drain()
        return [line[len(key) + 1:] for line in self.lines if line.startswith(key + "=")]

    def ended(self, seconds):
        try:
            self.process.wait(seconds)
            self._drain()
            return True
        except subprocess.TimeoutExpired:
            return False

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()


class Screen:
    def __init__(self, name):
        self.d = display.Display(name)
        self.root = self.d.screen().root
        self.root.change_attributes(event_mask=X.SubstructureNotifyMask | X.StructureNotifyMask)
        self.atom = lambda name: self.d.intern_atom(name)
        self.stamp = 1000

    def clients(self):
        reply = self.root.get_full_property(self.atom("_NET_CLIENT_LIST"), Xatom.WINDOW)
        return [self.d.create_resource_object("window", w) for w in (reply.value if reply else [])]

    def name(self, window):
        try:
            reply = window.get_full_property(self.atom("_NET_WM_NAME"), self.atom("UTF8_STRING"))
            return reply.value.decode("utf-8") if reply else ""
        except error.XError:
            return ""

    def dialog_named(self, title, owner):
        for window in self.clients():
            try:
                transient = window.get_wm_transient_for()
            except error.XError:
                continue
            if self.name(window) == title and transient is not None and transient.id == owner.id:
                return window
        return None

    def origin(self, window):
        at = window.translate_coords(self.root, 0, 0)
        geometry = window.get_geometry()
        return -at.x, -at.y, geometry.width, geometry.height

    def pixels(self, x, y, width, height):
        return self.root.get_image(x, y, width, height, X.ZPixmap, 0xFFFFFFFF).data

    def ping(self, window, seconds):
        """The time until the window answered _NET_WM_PING, or None."""
        self.stamp += 1
        protocols = self.atom("WM_PROTOCOLS")
        ping = self.atom("_NET_WM_PING")
        message = event.ClientMessage(window=window, client_type=protocols,
                                      data=(32, [ping, self.stamp, window.id, 0, 0]))
        window.send_event(message, event_mask=0)
        self.d.flush()
        start = time.monotonic()
        while time.monotonic() - start < seconds:
            while self.d.pending_events():
                e = self.d.next_event()
                if (e.type == X.ClientMessage and e.client_type == protocols and e.data[1][0] == ping
                        and e.data[1][1] == self.stamp):
                    return time.monotonic() - start
            select.select([self.d.fileno()], [], [], 0.02)
        return None

    def cover(self, x, y, width, height):
        """Maps a magenta window over the rectangle for a moment, then removes it."""
        screen = self.d.screen()
        colour = screen.default_colormap.alloc_color(0xFFFF, 0, 0xFFFF).pixel
        cover = self.root.create_window(x, y, width, height, 0, screen.root_depth, X.InputOutput,
                                        X.CopyFromParent, background_pixel=colour, override_redirect=True)
        cover.map()
        self.d.sync()
        time.sleep(0.3)
        covered = self.pixels(x, y, min(width, 40), min(height, 40))
        cover.unmap()
        cover.destroy()
        self.d.sync()
        return covered

    def press_escape(self, window):
        window.set_input_focus(X.RevertToParent, X.CurrentTime)
        self.d.sync()
        keycode = self.d.keysym_to_keycode(0xFF1B)  # Escape
        xtest.fake_input(self.d, X.KeyPress, keycode)
        xtest.fake_input(self.d, X.KeyRelease, keycode)
        self.d.sync()

    def close(self, window):
        """Asks the window manager to close the window (_NET_CLOSE_WINDOW)."""
        message = event.ClientMessage(window=window, client_type=self.atom("_NET_CLOSE_WINDOW"),
                                      data=(32, [X.CurrentTime, 2, 0, 0, 0]))
        self.root.send_event(message, event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask)
        self.d.flush()

    def frame(self, window):
        """The window manager's frame around a client window."""
        while True:
            parent = window.query_tree().parent
            if parent is None or parent.id == self.root.id:
                return window
            window = parent


def write_png(path, width, height, bgrx):
    """The screen's pixels (blue, green, red and an unused byte each) as a
    PNG, converted by ImageMagick."""
    subprocess.run(["convert", "-size", f"{width}x{height}", "-depth", "8", "bgra:-", "-alpha", "off", "-strip",
                    path], input=bgrx, check=True)


def client_of(screen, window):
    """The managed client window that holds `window` (itself, or an ancestor)."""
    clients = {client.id for client in screen.clients()}
    current = window
    while current is not None and current.id != screen.root.id:
        if current.id in clients:
            return current
        current = current.query_tree().parent
    return window


def transfer_steps():
    return [f"compose:{value}" for value in PROGRAM] + ["click:Command188", "show:Label11", "start:Command190",
                                                         "serve"]


def start_window(args, environment):
    if args.wine:
        harness = Harness("wine", [os.path.basename(args.wine)], environment, cwd=os.path.dirname(args.wine))
        window_id = harness.value("window", 60)
    else:
        harness = Harness(args.harness, transfer_steps(), environment)
        window_id = harness.value("window", 30)
    return harness, window_id


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--harness")
    parser.add_argument("--lineio-dir")
    parser.add_argument("--wine")
    parser.add_argument("--display")
    parser.add_argument("--screenshot")
    args = parser.parse_args()
    if not args.wine and not (args.harness and args.lineio_dir):
        parser.error("--harness and --lineio-dir, or --wine")
    if args.wine:
        args.wine = os.path.abspath(args.wine)
    for tool in ("Xvfb", "openbox") + (("wine",) if args.wine else ()):
        if shutil.which(tool) is None:
            print(f"live_window_test: {tool} is missing")
            return 1

    work = tempfile.mkdtemp(prefix="opgrid-live-")
    processes = []
    master, slave = os.openpty()
    try:
        if args.display:
            name = args.display
        else:
            xvfb, name = start_display()
            processes.append(xvfb)
            if name is None:
                print("live_window_test: Xvfb gave no display")
                return 1
        environment = dict(os.environ, DISPLAY=name, QT_QPA_PLATFORM="xcb")
        environment.pop("WAYLAND_DISPLAY", None)
        screen = Screen(name)
        processes.append(start_window_manager(environment))
        check_atom = screen.atom("_NET_SUPPORTING_WM_CHECK")
        if not wait_until(lambda: screen.root.get_full_property(check_atom, Xatom.WINDOW), 20):
            print("live_window_test: openbox did not start")
            return 1

        # COM1 is the pseudo-terminal; every other port leads nowhere. (Under
        # Wine the prefix maps the ports.)
        home = os.path.join(work, "config")
        os.makedirs(os.path.join(home, "lineio"))
        for n in range(1, 256):
            os.symlink(os.ttyname(slave) if n == 1 else os.path.join(work, "no-such-device"),
                       os.path.join(home, "lineio", f"com{n}"))
        if not args.wine:
            environment.update(XDG_CONFIG_HOME=home, LD_LIBRARY_PATH=args.lineio_dir)

        # --- During a transfer: ping, repaint, dialog; then Esc ("Abbrechen").
        harness, window_id = start_window(args, environment)
        processes.append(harness)
        if not check(window_id is not None, "the window is shown"):
            return 1
        window = screen.d.create_resource_object("window", int(window_id))
        check(harness.value("Label11", 10) == "geöffnet", "COM1 is open")
        if args.wine:
            # Wine's X window holds the window's client area inside another.
            window = client_of(screen, window)
        dialog = wait_until(lambda: screen.dialog_named("Übertragung", window), 10)
        check(dialog is not None, "the progress dialog \"Übertragung\" is shown over the window")
        answer = screen.ping(window, 1.0)
        check(answer is not None, "the window answers _NET_WM_PING within a second during the transfer"
              + (f" ({answer * 1000:.1f} ms)" if answer is not None else ""))
        x, y, width, height = screen.origin(window)
        strip = (x + 4, y + 4, 80, height - 8)  # the listing's side, beside the centred dialog
        before = screen.pixels(*strip)
        covered = screen.cover(x, y, width, height)
        check(covered[:3] == b"\xff\x00\xff" and covered == covered[:4] * (len(covered) // 4),
              "another window covered it")
        repainted = wait_until(lambda: screen.pixels(*strip) == before, 2)
        check(repainted, "the window repaints what was covered during the transfer")
        if args.screenshot and dialog is not None:
            time.sleep(1.5)  # a text past the first byte
            frame = screen.frame(window).get_geometry()
            at = screen.frame(window).translate_coords(screen.root, 0, 0)
            left, top = -at.x, -at.y
            write_png(args.screenshot, frame.width, frame.height,
                      screen.pixels(left, top, frame.width, frame.height))
            print(f"wrote {args.screenshot} ({frame.width} x {frame.height})")
        if dialog is not None:
            screen.press_escape(dialog)
        message = harness.value("message", 10)
        check(message is not None and message.startswith("opgrid|Übertragung abgebrochen nach Byte ")
              and message.endswith(" von 21|1"), f"Abbrechen says how far the transfer got: {message}")
        check(wait_until(lambda: screen.dialog_named("Übertragung", window) is None, 5),
              "the progress dialog is gone")
        check(screen.ping(window, 1.0) is not None, "the window answers _NET_WM_PING after the transfer")
        screen.close(window)
        check(harness.ended(10) and harness.process.returncode == 0, "the window closes and the program ends")

        # --- Closing the window in the middle of a transfer.
        harness, window_id = start_window(args, environment)
        processes.append(harness)
        if not check(window_id is not None, "the window is shown again"):
            return 1
        window = screen.d.create_resource_object("window", int(window_id))
        if args.wine:
            window = client_of(screen, window)
        check(wait_until(lambda: screen.dialog_named("Übertragung", window), 10) is not None,
              "the second transfer runs")
        started = time.monotonic()
        screen.close(window)
        ended = harness.ended(10)
        check(ended and harness.process.returncode == 0,
              f"closing the window during the transfer ends the program with status 0"
              + (f" after {time.monotonic() - started:.2f} s" if ended else " (still running after 10 s)")
              + f" [{harness.process.returncode}: {harness.lines[-3:]}]")
        check(harness.values("message") == [], "closing shows no message")
    finally:
        for process in reversed(processes):
            if isinstance(process, Harness):
                process.stop()
            else:
                end(process)
        os.close(master)
        os.close(slave)
        shutil.rmtree(work, ignore_errors=True)
    print("live_window_test: " + ("all checks passed" if not failures else f"{len(failures)} failed"))
    return 0 if not failures else 1


if __name__ == "__main__":
    sys.exit(main())
