"""The desktop harness of the tests and benchmarks: an X server with a session bus (and a
window manager and a tray host where asked), a program under test read line by line,
bounded polls, and a network namespace with loopback only.

Every wait is bounded. Programs started here die with the process that started them,
however it ends.
"""

import ctypes
import json
import os
import queue
import re
import signal
import subprocess
import sys
import threading
import time

WAIT = 45  # seconds: the bound of every wait, generous for a loaded 2-core machine


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def poll(what, probe, timeout=WAIT, interval=0.1):
    """Calls probe() until it returns something true; fails with `what` at the bound."""
    deadline = time.monotonic() + timeout
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure("timed out waiting for " + what)
        time.sleep(interval)


def die_with_parent():
    """In a child before exec: killed when the driver goes, however it goes."""
    ctypes.CDLL(None, use_errno=True).prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG


def run(*command, timeout=WAIT, **kwargs):
    return subprocess.run(command, capture_output=True, text=True, timeout=timeout, **kwargs)


class Desktop:
    """An X server with a session bus, and optionally a window manager and a tray host."""

    def __init__(self, root, window_manager=False, tray=False, screen="1920x1080x24"):
        self.root = root
        self.processes = []
        self.home = os.path.join(root, "home")
        os.makedirs(self.home)
        runtime = os.path.join(root, "runtime")
        os.makedirs(runtime, mode=0o700)
        self.env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": self.home,
            "XDG_DATA_HOME": os.path.join(self.home, ".local", "share"),
            "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
            "XDG_CACHE_HOME": os.path.join(self.home, ".cache"),
            "XDG_RUNTIME_DIR": runtime,
            "LANG": "C.UTF-8",
            "NO_AT_BRIDGE": "1",
        }
        read_end, write_end = os.pipe()
        self.spawn(["Xvfb", "-displayfd", str(write_end), "-screen", "0", screen, "-nolisten", "tcp"],
                   pass_fds=(write_end,))
        os.close(write_end)
        with os.fdopen(read_end) as display:
            number = display.readline().strip()
        check(number, "Xvfb did not start")
        self.env["DISPLAY"] = ":" + number
        bus = self.spawn(["dbus-daemon", "--session", "--nofork", "--print-address=1",
                          "--address=unix:path=" + os.path.join(runtime, "bus")], stdout=subprocess.PIPE)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().decode().strip()
        if window_manager:
            self.start_window_manager()
        if tray:
            self.start_tray_host()

    def start_window_manager(self):
        self.start_helper("the window manager", "openbox", ["openbox", "--sm-disable"],
                          lambda: (lambda result: result is not None and result.returncode == 0)(
                              self.ask_x("wmctrl", "-m")))

    def start_tray_host(self):
        command = ["trayer", "--edge", "top", "--align", "right", "--widthtype", "pixel", "--width", "200",
                   "--height", "48", "--SetDockType", "true", "--expand", "false"]
        # The panel that holds the embedded icons.
        self.start_helper("the tray host", "trayer", command, lambda: self.find_window("--name", "^panel$"))
        self.tray_window = self.find_window("--name", "^panel$")

    def start_helper(self, what, name, command, ready, attempts=3, wait=20):
        """A helper program, started again if it exits or does not come up within `wait`
        seconds (both seen on a loaded machine); its messages go to NAME.log for the failure
        report."""
        log_path = os.path.join(self.root, name + ".log")
        for _ in range(attempts):
            with open(log_path, "ab") as log:
                helper = self.spawn(command, stdout=log, stderr=log)
            try:
                poll(what, lambda: helper.poll() is not None or ready(), timeout=wait)
            except Failure:
                pass
            if helper.poll() is None and ready():
                return
            if helper.poll() is None:
                helper.kill()
                helper.wait()
        with open(log_path, errors="replace") as log:
            raise Failure("%s did not start: %s" % (what, log.read()[-2000:]))

    def spawn(self, command, **kwargs):
        kwargs.setdefault("stdout", subprocess.DEVNULL)
        kwargs.setdefault("stderr", subprocess.DEVNULL)
        process = subprocess.Popen(command, env=getattr(self, "env", None), preexec_fn=die_with_parent, **kwargs)
        self.processes.append(process)
        return process

    def ask_x(self, *command):
        """The result of an X client that a poll asks again; None when it hangs, as
        xdotool and wmctrl were seen to while a helper starts on a loaded machine."""
        try:
            return run(*command, env=self.env, timeout=10)
        except subprocess.TimeoutExpired:
            return None

    def find_window(self, *query):
        """The first window matching; a search that hangs counts as none found yet."""
        result = self.ask_x("xdotool", "search", *query)
        ids = result.stdout.split() if result else []
        return ids[0] if ids else None

    def windows(self, *query):
        return run("xdotool", "search", *query, env=self.env).stdout.split()

    def geometry(self, window):
        info = run("xwininfo", "-id", window, env=self.env).stdout
        field = lambda name: int(re.search(name + r":\s+(-?\d+)", info).group(1))
        return {"x": field("Absolute upper-left X"), "y": field("Absolute upper-left Y"),
                "width": field("Width"), "height": field("Height"), "mapped": "IsViewable" in info}

    def xdotool(self, *args):
        result = run("xdotool", *args, env=self.env)
        check(result.returncode == 0, "xdotool %s failed: %s" % (" ".join(args), result.stderr))

    def screenshot_colours(self, name):
        path = os.path.join(self.root, name)
        run("import", "-window", "root", path, env=self.env)
        result = run("convert", path, "-format", "%k", "info:", env=self.env)
        return int(result.stdout.strip() or 0)

    def close(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
        for process in reversed(self.processes):
            try:
                process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()


def loopback_only():
    """Re-runs the running script inside a network namespace with loopback only (once),
    then brings loopback up there."""
    if os.environ.get("QV_DESKTOP_NETNS") != "1":
        unshare = ["unshare", "-n"] if os.geteuid() == 0 else ["unshare", "-rn"]
        env = dict(os.environ, QV_DESKTOP_NETNS="1")
        os.execvpe(unshare[0], unshare + [sys.executable] + sys.argv, env)
    subprocess.run(["ip", "link", "set", "lo", "up"], check=True)


class App:
    """A program under test, its standard output read line by line."""

    def __init__(self, desktop, command, env=None):
        self.desktop = desktop
        self.lines = queue.Queue()
        self.seen = []
        self.stderr_path = os.path.join(desktop.root, "stderr-%d.txt" % len(desktop.processes))
        self.stderr_file = open(self.stderr_path, "w")
        self.process = subprocess.Popen(command, env=env or desktop.env, stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=self.stderr_file, text=True, bufsize=1,
                                        preexec_fn=die_with_parent)
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            self.lines.put(line.rstrip("\n"))
        self.lines.put(None)

    def wait_line(self, prefix, timeout=WAIT):
        """The first line from now on that begins with `prefix` (the prefix removed)."""
        deadline = time.monotonic() + timeout
        while True:
            try:
                line = self.lines.get(timeout=max(0.01, deadline - time.monotonic()))
            except queue.Empty:
                raise Failure("timed out waiting for a line %r; lines seen: %r" % (prefix, self.seen[-5:]))
            if line is None:
                raise Failure("the program ended before %r; stderr: %s" % (prefix, self.stderr()[-2000:]))
            self.seen.append(line)
            if line.startswith(prefix):
                return line[len(prefix):]

    def seen_or_wait(self, prefix):
        """A line with `prefix` read already, or the next one to come."""
        for line in self.seen:
            if line.startswith(prefix):
                return line[len(prefix):]
        return self.wait_line(prefix)

    def report(self, name, timeout=WAIT):
        """The page's report `name`, as JSON when it is."""
        text = self.wait_line("REPORT " + name, timeout)
        text = text.strip()
        try:
            return json.loads(text)
        except ValueError:
            return text

    def call(self, cmd, **args):
        """A call as the local page of window "main" through the test app's input."""
        self.process.stdin.write(json.dumps({"cmd": cmd, "args": args}) + "\n")
        self.process.stdin.flush()
        return json.loads(self.wait_line("ANSWER "))

    def window(self):
        return poll("the window of process %d" % self.process.pid,
                    lambda: self.desktop.find_window("--all", "--onlyvisible", "--pid", str(self.process.pid),
                                                     "--name", "^Quorvanel$"))

    def stderr(self):
        self.stderr_file.flush()
        with open(self.stderr_path, errors="replace") as f:
            return f.read()

    def wait(self, timeout=WAIT):
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise Failure("the program did not end")

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.stderr_file.close()
