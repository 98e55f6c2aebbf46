# SPDX-License-Identifier: MIT
"""What the checks that drive a real window from outside its process share:
their check lines, waiting for a condition, and a private X display with a
window manager that they start and end."""

import os
import select
import subprocess
import time

failures = []


def check(condition, what):
    """Prints the check's line; a failed one is kept in `failures`."""
    print(("ok   " if condition else "FAIL ") + what, flush=True)
    if not condition:
        failures.append(what)
    return condition


def wait_until(predicate, seconds, step=0.02):
    """The first true value of predicate() within `seconds`, else its last."""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        value = predicate()
        if value:
            return value
        time.sleep(step)
    return predicate()


def start_display(seconds=30):
    """A private Xvfb display: (its process, its name such as ":5"), the name
    None where the server gave no display within `seconds`. Xvfb writes the
    number of the display it took once it is ready for clients, ended by a
    line break."""
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-nolisten",
                               "tcp"], pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    end = time.monotonic() + seconds
    while not number.endswith(b"\n"):
        ready, _, _ = select.select([read_end], [], [], max(end - time.monotonic(), 0))
        chunk = os.read(read_end, 16) if ready else b""
        if not chunk:
            break
        number += chunk
    os.close(read_end)
    number = number.decode().strip() if number.endswith(b"\n") else ""
    return server, (":" + number if number else None)


def start_window_manager(environment):
    """openbox on the display of `environment`."""
    return subprocess.Popen(["openbox", "--sm-disable"], env=environment, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)


def end(process):
    """Ends `process` and waits for it: asked first, so that a display server
    or window manager leaves no lock or socket behind for the next display of
    its number; killed after 10 s."""
    if process.poll() is not None:
        return
    process.terminate()
    try:
        process.wait(timeout=10)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
