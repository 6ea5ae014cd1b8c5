#!/usr/bin/env python3
"""Desktop tests: the real window, web view and tray under Xvfb.

desktop_test.py SCENARIO --program PATH [--test-app PATH] [--wm-class CLASS]

Each scenario runs in a network namespace of its own with loopback only (the script
re-runs itself under `unshare -n`), with its own X server, D-Bus session bus and, where
the scenario needs them, a window manager (openbox) and a tray host (trayer). HOME,
XDG_DATA_HOME and XDG_CONFIG_HOME point into a temporary folder. The tests wait for signs
the application leaves (a line on standard output, a file, a window), never for the web
view's load-finished, and every wait is bounded.
"""

import argparse
import hashlib
import json
import os
import re
import shutil
import signal
import sqlite3
import sys
import tempfile
import time
import traceback

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
from desktop import App, Desktop, Failure, check, loopback_only, poll, run  # noqa: E402

# Messages longer than this (characters) go by request of the bridge path.
BRIDGE_LARGE_MESSAGE = 16384
LARGE_WAIT = 180  # seconds: tens of megabytes through JSON and the bridge on a loaded machine
# A bridge message nested beyond the host's limit, refused as an invalid message.
TOO_DEEP = "Invalid bridge message: the message is nested more than 512 levels deep"
# A message without the window's bridge key, by either channel.
REFUSED = "Bridge request refused: not from the program's own page"


# --- scenarios ------------------------------------------------------------------------

def scenario_bridge(root, options):
    """The bridge in the real web view: our commands, the shell's and the gate's
    rejections, the window service, a secure context whose local storage survives a
    restart, and a 30 MB image answered intact."""
    desktop = Desktop(root)
    try:
        image = os.path.join(root, "large.png")
        block = hashlib.sha256(b"quorvanel").digest() * 2048  # 64 KiB of varied bytes
        with open(image, "wb") as f:
            for i in range(480):
                f.write(bytes([i % 256]) + block[1:])
        size = os.path.getsize(image)
        digest = hashlib.sha256(open(image, "rb").read()).hexdigest()
        check(size == 480 * 65536, "fixture size")

        stored = None
        for run_number in (1, 2):
            app = App(desktop, [options.test_app, "--image", image])
            try:
                check(app.report("ready ") == "quorvanel://localhost/index.html", "the page's address")
                results = app.report("results ")
                expected = {
                    "bridgeAtFirstScript": "object",
                    "version": {"ok": True, "value": "1.0.0"},
                    "unknown": {"ok": False, "error": "Unknown command: no_such_command"},
                    "ungranted": {"ok": False, "error": "Command plugin:fs|remove not allowed by ACL"},
                    "missingArgument": {"ok": False,
                                        "error": "Missing argument 'path' for command read_image_base64"},
                    "title": {"ok": True, "value": "Quorvanel"},
                    "innerSize": {"ok": True, "value": {"width": 1200, "height": 800}},
                    "isVisible": {"ok": True, "value": True},
                    "otherWindow": {"ok": False, "error": "window not found"},
                    "notAnswerable": {"ok": False, "error": "Command plugin:window|activity_name not found"},
                    "concurrent": True,
                    "secureContext": True,
                    "bridgeKept": True,
                }
                for key, value in expected.items():
                    check(results.get(key) == value, "%s: got %r, want %r" % (key, results.get(key), value))
                check(re.fullmatch(r"[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}",
                                   results["uuid"]), "crypto.randomUUID: %r" % results["uuid"])
                # Local storage survives a restart: the second run reads what the first wrote.
                check(results["stored"] == stored, "local storage: got %r, want %r" % (results["stored"], stored))
                stored = "kept " + results["uuid"]
                # A lone surrogate in a message arrives as U+FFFD.
                check(app.report("surrogate ") == "[\ufffd] end", "lone surrogate")
                # A large argument goes by request (the page's bridge chooses it by size)
                # and arrives whole; past the bridge it is refused by either channel.
                large = app.report("large ", timeout=LARGE_WAIT)
                check(large["characters"] > BRIDGE_LARGE_MESSAGE, "the large message's size: %r" % large)
                want = {"characters": large["characters"], "byBridge": True, "byRequest": [422, REFUSED],
                        "byMessage": [0, REFUSED],
                        "rejected": {"ok": False, "error": "Unknown command: no_such_command"}}
                check(large == want, "large argument: got %r, want %r" % (large, want))
                path = app.report("bridge path ", timeout=LARGE_WAIT)
                want = {"get": [405, "Bridge requests are made with POST"],
                        "put": [405, "Bridge requests are made with POST"],
                        "notAMessage": [422, REFUSED],
                        "tooDeep": [422, REFUSED],
                        "tooDeepByMessage": [0, json.dumps(REFUSED)],
                        "noCommandByBridge": {"ok": False, "error": "Invalid bridge message: no command name"},
                        "tooDeepByBridge": {"ok": False, "error": TOO_DEEP},
                        "tooDeepByBridgeRequest": {"ok": False, "error": TOO_DEEP},
                        "foreignFrame": "failed"}
                check(path == want, "bridge path: got %r, want %r" % (path, want))
                answer = app.report("image ", timeout=LARGE_WAIT)
                want = {"type": "string", "prefix": "data:image/png;base64,",
                        "length": len("data:image/png;base64,") + 4 * ((size + 2) // 3),
                        "size": size, "sha256": digest}
                check(answer == want, "30 MB image: got %r, want %r" % (answer, want))
                app.wait_line("REPORT done")
                check("REPORT foreign frame served" not in app.seen, "a frame of another origin made a call")
            finally:
                app.stop()
        data = os.path.join(desktop.env["XDG_DATA_HOME"], "com.quorvanel.app", "webview")
        check(os.path.isdir(data), "the web view's data lives under the application folder")
    finally:
        desktop.close()


def page_processes(pid):
    """The web engine's page processes that `pid` started and that still run."""
    found = []
    for entry in os.listdir("/proc"):
        try:
            with open("/proc/%s/stat" % entry) as f:
                stat = f.read()
            fields = stat[stat.rindex(")") + 2:].split()
            with open("/proc/%s/cmdline" % entry) as f:
                program = f.read().split("\0")[0]
        except (OSError, ValueError):
            continue
        if fields[1] == str(pid) and fields[0] != "Z" and program.endswith("/WebKitWebProcess"):
            found.append(int(entry))
    return found


def scenario_page_process(root, options):
    """The engine's page process ended by a signal: the window says so on standard error
    and loads its page again, which is answered when it calls; after three ends within a
    minute the window shows a message instead and starts no page again."""
    desktop = Desktop(root)
    try:
        app = App(desktop, [options.test_app])
        try:
            for ended in (1, 2, 3):
                # The page's first call, answered: the page is there.
                check(app.report("ready ") == "quorvanel://localhost/index.html", "the page, load %d" % ended)
                page = poll("the page's process", lambda: page_processes(app.process.pid))
                check(len(page) == 1, "one page process: %r" % page)
                os.kill(page[0], signal.SIGKILL)
                poll("the page's process to end", lambda: page[0] not in page_processes(app.process.pid))
            poll("the window to give up", lambda: "3 times within 60 s; not loading it again" in app.stderr())
            reloads = re.findall(r"the page's process ended \([^)]*\); loading the page again", app.stderr())
            check(len(reloads) == 2, "the reloads said: %r" % app.stderr()[-2000:])
            time.sleep(3)
            check(page_processes(app.process.pid) == [], "a page process started again")
            check(app.process.poll() is None, "the program ended")
            check(app.window(), "the window is gone")
        finally:
            app.stop()
    finally:
        desktop.close()


def scenario_window(root, options):
    """The real program: its window, minimum size, a painted page, a second instance
    beside the first, and closing through the window manager."""
    desktop = Desktop(root, window_manager=True)
    apps = []
    try:
        first = App(desktop, [options.program])
        apps.append(first)
        window = first.window()
        geometry = poll("the window to be mapped", lambda: (lambda g: g if g["mapped"] else None)(
            desktop.geometry(window)))
        check((geometry["width"], geometry["height"]) == (1200, 800), "inner size %r" % geometry)
        icon = run("xprop", "-id", window, "_NET_WM_ICON", env=desktop.env).stdout
        check("Icon (32 x 32)" in icon, "the window's icon: %r" % icon[:200])
        centre_x = geometry["x"] + geometry["width"] / 2
        check(abs(centre_x - 960) <= 40, "horizontally centred: %r" % geometry)
        # The page is painted: the screenshot is not blank.
        poll("a painted page", lambda: desktop.screenshot_colours("window.png") > 64, interval=0.5)
        database = page_database(desktop)
        versions = query(database, "SELECT version, success FROM _migrations ORDER BY version")
        check(versions == [(1, 1), (2, 1), (3, 1), (4, 1)], "migrations %r" % versions)
        # The window manager cannot make it smaller than 900 x 600.
        desktop.xdotool("windowsize", window, "800", "500")
        geometry = poll("the window manager to resize the window", lambda: (lambda g: g if (
            g["width"], g["height"]) != (1200, 800) else None)(desktop.geometry(window)))
        check(geometry["width"] >= 900 and geometry["height"] >= 600, "minimum size: %r" % geometry)
        desktop.xdotool("windowsize", window, "1000", "700")
        poll("a resize above the minimum", lambda: (lambda g: (g["width"], g["height"]) == (1000, 700))(
            desktop.geometry(window)))
        # A second instance runs beside the first, with its own window.
        second = App(desktop, [options.program])
        apps.append(second)
        second_window = second.window()
        check(second_window != window, "two windows")
        check(first.process.poll() is None and second.process.poll() is None, "both instances run")
        # Closing each window through the window manager ends its process with status 0.
        for app, wid in ((second, second_window), (first, window)):
            run("wmctrl", "-i", "-c", wid, env=desktop.env)
            status = app.wait()
            check(status == 0, "exit status %r; stderr: %s" % (status, app.stderr()[-2000:]))
    finally:
        for app in apps:
            app.stop()
        desktop.close()


def scenario_installed(root, options):
    """The program as a package installs it: its window appears titled "Quorvanel" with
    the window class that its desktop entry names, and the page makes its database."""
    desktop = Desktop(root)
    app = App(desktop, [options.program])
    try:
        window = app.window()
        classes = re.findall(r'"([^"]*)"', run("xprop", "-id", window, "WM_CLASS", env=desktop.env).stdout)
        check(classes[1:] == [options.wm_class], "window class %r, the desktop entry names %r" % (
            classes, options.wm_class))
        page_database(desktop)
    finally:
        app.stop()
        desktop.close()


def page_database(desktop):
    """The database that the page's start-up made, migrated and stored the welcome note in."""
    database = os.path.join(desktop.env["XDG_DATA_HOME"], "com.quorvanel.app", "quorvanel.db")
    poll("the welcome note in the database", lambda: welcome_notes(database) == 1, interval=0.5)
    return database


def query(database, sql):
    """Rows of `sql` read with SQLite itself; none while the file does not exist yet."""
    if not os.path.exists(database):
        return []
    connection = sqlite3.connect("file:%s?mode=ro" % database, uri=True, timeout=5)
    try:
        return connection.execute(sql).fetchall()
    except sqlite3.OperationalError:
        return []  # the program has not created the table yet
    finally:
        connection.close()


def welcome_notes(database):
    rows = query(database, "SELECT count(*) FROM notes WHERE title = 'Welcome to Quorvanel!'")
    return rows[0][0] if rows else 0


FAKE_BROWSER = """#!/bin/sh
echo "$1" >> "%s"
"""


def install_fake_browser(desktop, log):
    """The session's default browser: a script that writes each address to `log`."""
    script = os.path.join(desktop.root, "fake-browser")
    with open(script, "w") as f:
        f.write(FAKE_BROWSER % log)
    os.chmod(script, 0o755)
    applications = os.path.join(desktop.env["XDG_DATA_HOME"], "applications")
    os.makedirs(applications)
    with open(os.path.join(applications, "qv-fake-browser.desktop"), "w") as f:
        f.write("[Desktop Entry]\nType=Application\nName=Fake browser\nExec=%s %%u\nNoDisplay=true\n"
                "MimeType=x-scheme-handler/http;x-scheme-handler/https;\n" % script)
    os.makedirs(desktop.env["XDG_CONFIG_HOME"])
    with open(os.path.join(desktop.env["XDG_CONFIG_HOME"], "mimeapps.list"), "w") as f:
        f.write("[Default Applications]\nx-scheme-handler/http=qv-fake-browser.desktop\n"
                "x-scheme-handler/https=qv-fake-browser.desktop\n")


def scenario_navigation(root, options):
    """Links to other origins open in the default browser and the page stays; the page's
    downloads land in the download folder, numbered; only the microphone is granted."""
    desktop = Desktop(root, window_manager=True)
    log = os.path.join(root, "browser.log")
    install_fake_browser(desktop, log)
    app = App(desktop, [options.test_app, "--page", "nav.html"])
    try:
        check(app.report("ready ") == "quorvanel://localhost/nav.html", "the page's address")
        permissions = app.report("permissions ")
        check(permissions["notification"] == "denied", "notification: %r" % permissions)
        check(permissions["geolocation"] in ("error 1", "none"), "geolocation: %r" % permissions)
        check(permissions["camera"] == "NotAllowedError", "camera: %r" % permissions)
        check(permissions["microphone"] == "granted", "microphone: %r" % permissions)
        app.wait_line("REPORT done")
        check(app.seen_or_wait("REPORT frame ") == "none", "a frame of another origin loaded")

        window = app.window()
        poll("the window to be mapped", lambda: desktop.geometry(window)["mapped"])

        # A second download of the same name, once the first has landed, is numbered.
        downloads = os.path.join(desktop.home, "Downloads")
        first, second = os.path.join(downloads, "note.md"), os.path.join(downloads, "note (1).md")
        poll("the first download", lambda: os.path.exists(first) and os.path.getsize(first) > 0)
        desktop.xdotool("mousemove", "--window", window, "200", "250")
        desktop.xdotool("click", "1")
        poll("the second download", lambda: os.path.exists(second) and os.path.getsize(second) > 0)
        contents = [open(p).read() for p in (first, second)]
        check(contents == ["# First\n", "# Second\n"], "download contents %r" % contents)
        for link_id, y, address in (("same", 50, "https://example.com/quorvanel-same-tab"),
                                    ("blank", 150, "https://example.com/quorvanel-new-tab")):
            desktop.xdotool("mousemove", "--window", window, "200", str(y))
            desktop.xdotool("click", "1")
            check(app.report("after-click " + link_id + " ") == "quorvanel://localhost/nav.html",
                  "the page left after clicking " + link_id)
            poll("the browser to open " + address,
                 lambda: os.path.exists(log) and address in open(log).read().split())
        check(open(log).read().split() == ["https://example.com/quorvanel-same-tab",
                                           "https://example.com/quorvanel-new-tab"], "browser log")
        check(sum(line.startswith("REPORT ready") for line in app.seen) == 1, "the page was reloaded")

        # Neither the keyboard nor the mouse wheel zooms the page.
        desktop.xdotool("mousemove", "--window", window, "600", "500")
        desktop.xdotool("click", "1")
        check(app.report("probe ") == {"width": 1200, "ratio": 1}, "the page before zooming")
        desktop.xdotool("keydown", "ctrl")
        for button in ("4", "4", "5", "4"):
            desktop.xdotool("click", button)
        desktop.xdotool("keyup", "ctrl")
        for keys in ("ctrl+plus", "ctrl+equal", "ctrl+minus", "ctrl+plus"):
            desktop.xdotool("key", keys)
        desktop.xdotool("click", "1")
        check(app.report("probe ") == {"width": 1200, "ratio": 1}, "the page zoomed")

        # The dialog service's file dialog opens over the window; cancelling answers null.
        app.process.stdin.write(json.dumps({"cmd": "plugin:dialog|open",
                                            "args": {"options": {"title": "Pick a picture"}}}) + "\n")
        app.process.stdin.flush()
        dialog = poll("the file dialog", lambda: desktop.find_window("--onlyvisible", "--name", "^Pick a picture$"))
        desktop.xdotool("windowactivate", "--sync", dialog)
        desktop.xdotool("key", "Escape")
        check(json.loads(app.wait_line("ANSWER ")) is None, "a cancelled dialog answers null")
    finally:
        app.stop()
        desktop.close()


def tray_icon_window(desktop, pid):
    """The tray icon's window inside the tray host, once it is embedded and sized."""
    tree = run("xwininfo", "-tree", "-id", desktop.tray_window, env=desktop.env).stdout
    for match in re.finditer(r"^\s+(0x[0-9a-f]+) .*?(\d+)x(\d+)\+", tree, re.M):
        wid, width, height = match.group(1), int(match.group(2)), int(match.group(3))
        if width >= 8 and height >= 8:
            props = run("xprop", "-id", wid, "_NET_WM_PID", "WM_CLASS", env=desktop.env).stdout
            if "qv_desktop_test_app" in props or str(pid) in props:
                return wid
    return None


def scenario_tray(root, options):
    """The tray icon embeds; the release of the left button shows and focuses the window
    after it was hidden or minimised; the press alone and a right click do nothing."""
    desktop = Desktop(root, window_manager=True, tray=True)
    app = App(desktop, [options.test_app])
    try:
        app.wait_line("REPORT done")
        window = app.window()
        icon = poll("the tray icon to embed", lambda: tray_icon_window(desktop, app.process.pid))
        geometry = desktop.geometry(icon)
        x, y = geometry["x"] + geometry["width"] // 2, geometry["y"] + geometry["height"] // 2

        def state():
            return {"visible": app.call("plugin:window|is_visible"), "minimized": app.call("plugin:window|is_minimized"),
                    "focused": app.call("plugin:window|is_focused")}

        def settle(what, wanted):
            return poll(what, lambda: (lambda s: s if all(s[k] == v for k, v in wanted.items()) else None)(state()))

        # Hidden, then: a right click and a left press change nothing; the release shows it.
        check(app.call("plugin:window|hide") is None, "hide")
        settle("the window to hide", {"visible": False})
        desktop.xdotool("mousemove", str(x), str(y))
        desktop.xdotool("click", "3")
        desktop.xdotool("mousedown", "1")
        time.sleep(0.5)
        check(state()["visible"] is False, "a right click or a left press showed the window")
        check(not desktop.geometry(window)["mapped"], "the window is mapped after the press")
        desktop.xdotool("mouseup", "1")
        settle("the release to show and focus the window", {"visible": True, "focused": True})

        # Minimised, then: a left click restores and focuses it.
        desktop.xdotool("windowminimize", window)
        settle("the window to minimise", {"minimized": True})
        desktop.xdotool("mousemove", str(x), str(y))
        desktop.xdotool("click", "1")
        settle("a click to restore and focus the window", {"minimized": False, "visible": True, "focused": True})

        # Shown and focused already: a click asks for both again without harm.
        desktop.xdotool("click", "1")
        settle("the window to stay shown", {"minimized": False, "visible": True, "focused": True})
        check("Failed to load tray icon" not in app.stderr(), "tray icon failure line")
        check(app.process.poll() is None, "the program ended")
    finally:
        app.stop()
        desktop.close()


def scenario_tray_bad_icon(root, options):
    """An icon that does not decode: one line on standard error, no icon, a working window."""
    desktop = Desktop(root, tray=True)
    app = App(desktop, [options.test_app, "--bad-tray-icon"])
    try:
        app.wait_line("SETUP done")
        check(app.report("results ")["version"] == {"ok": True, "value": "1.0.0"}, "the bridge works")
        app.wait_line("REPORT done")
        time.sleep(1)  # a late icon would have embedded by now
        check(tray_icon_window(desktop, app.process.pid) is None, "an icon was embedded")
        lines = [l for l in app.stderr().splitlines() if l.startswith("Failed to load tray icon: ")]
        check(len(lines) == 1 and len(lines[0]) > len("Failed to load tray icon: "), "stderr lines %r" % lines)
        check(app.call("plugin:window|is_visible") is True, "the window works")
    finally:
        app.stop()
        desktop.close()


def scenario_scale(root, options):
    """Sizes are logical pixels: at a scale factor of 2 the inner area is 2400 x 1600
    physical pixels, and the window service answers in physical pixels."""
    desktop = Desktop(root, screen="3840x2160x24")
    app = App(desktop, [options.test_app], env=dict(desktop.env, GDK_SCALE="2"))
    try:
        app.wait_line("REPORT done")
        window = app.window()
        geometry = desktop.geometry(window)
        check((geometry["width"], geometry["height"]) == (2400, 1600), "physical size %r" % geometry)
        check(abs(geometry["x"] + 1200 - 1920) <= 40, "centred: %r" % geometry)
        check(app.call("plugin:window|scale_factor") == 2, "scale factor")
        check(app.call("plugin:window|inner_size") == {"width": 2400, "height": 1600}, "inner size")
    finally:
        app.stop()
        desktop.close()


SCENARIOS = {
    "bridge": scenario_bridge,
    "page_process": scenario_page_process,
    "window": scenario_window,
    "navigation": scenario_navigation,
    "tray": scenario_tray,
    "tray_bad_icon": scenario_tray_bad_icon,
    "scale": scenario_scale,
    "installed": scenario_installed,
}
# The scenarios that start only the program itself.
PROGRAM_ONLY = {"window", "installed"}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("scenario", choices=sorted(SCENARIOS))
    parser.add_argument("--program", required=True)
    parser.add_argument("--test-app")
    parser.add_argument("--wm-class", help="the window class the desktop entry names (installed)")
    options = parser.parse_args()
    if options.scenario not in PROGRAM_ONLY and not options.test_app:
        parser.error("the %s scenario needs --test-app" % options.scenario)
    if options.scenario == "installed" and not options.wm_class:
        parser.error("the installed scenario needs --wm-class")

    loopback_only()

    root = tempfile.mkdtemp(prefix="qv-desktop-%s-" % options.scenario)
    started = time.monotonic()
    try:
        SCENARIOS[options.scenario](root, options)
    except Exception as error:  # noqa: BLE001 - every failure is reported the same way
        if not isinstance(error, Failure):
            traceback.print_exc()
        print("desktop %s: FAILED: %s" % (options.scenario, error))
        print("0 passed, 1 failed")
        print("(kept %s)" % root)
        return 1
    shutil.rmtree(root, ignore_errors=True)
    print("desktop %s: passed in %.1f s" % (options.scenario, time.monotonic() - started))
    print("1 passed, 0 failed")
    return 0


if __name__ == "__main__":
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    sys.exit(main())
