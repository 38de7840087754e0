#!/usr/bin/python3
"""Walks the configurator's window through the desktop's accessibility interface (AT-SPI), as
a screen reader sees it, tab by tab, and counts the shown controls that are well named: a name
of words (a combo box: its label), not markup, not the control's own value, not shared with
another control of the same kind, and a description (the tool tip) without markup. Fails when a tab is below the goal, listing what is missing.

Run inside a private session bus with DISPLAY set (atspi-walk.sh does both):
    atspi_walk.py CONFIGURATOR PORT [GOAL]
Exit status 0 when every tab reaches the goal, 1 when one does not, 77 when the
accessibility bus cannot start (the test is then skipped).
"""

import os
import re
import subprocess
import sys
import tempfile
import time

TABS = ["Effects", "Settings", "Debug", "Button Mapping"]


def fail_setup(message, status=1):
    print(message, flush=True)
    sys.exit(status)


try:
    import gi

    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi
    import pyatspi
except Exception as error:  # noqa: BLE001 - any import problem is a set-up problem
    fail_setup("python3-pyatspi is missing (%s); tools/deps.sh installs it" % error)

MARKUP = re.compile(r"<\s*/?\s*(html|body|p|b|i|br|span|img|head|qt)\b[^>]*>", re.I)
LETTER = re.compile(r"[^\W\d_]", re.U)


def interactive_roles():
    return {
        pyatspi.ROLE_PUSH_BUTTON,
        pyatspi.ROLE_TOGGLE_BUTTON,
        pyatspi.ROLE_CHECK_BOX,
        pyatspi.ROLE_RADIO_BUTTON,
        pyatspi.ROLE_COMBO_BOX,
        pyatspi.ROLE_SPIN_BUTTON,
        pyatspi.ROLE_SLIDER,
        pyatspi.ROLE_TEXT,
        pyatspi.ROLE_ENTRY,
        pyatspi.ROLE_PASSWORD_TEXT,
        pyatspi.ROLE_LIST,
        pyatspi.ROLE_TABLE,
        pyatspi.ROLE_TREE_TABLE,
        pyatspi.ROLE_PAGE_TAB,
    }


def states_of(acc):
    try:
        return acc.getState()
    except Exception:  # noqa: BLE001 - a control may go while it is read
        return None


def text_of(acc):
    try:
        text = acc.queryText()
        return text.getText(0, text.characterCount)
    except Exception:  # noqa: BLE001 - not every control has the Text interface
        return ""


def value_text(acc, role):
    """What the control shows as its value: a field's text, a combo box's chosen item."""
    if role == pyatspi.ROLE_COMBO_BOX:
        try:
            for i in range(acc.childCount):
                child = acc.getChildAtIndex(i)
                if child.getRole() == pyatspi.ROLE_LIST:
                    selection = child.querySelection()
                    if selection.nSelectedChildren > 0:
                        return selection.getSelectedChild(0).name or ""
        except Exception:  # noqa: BLE001
            pass
        return ""
    if role in (pyatspi.ROLE_SPIN_BUTTON, pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY):
        return text_of(acc)
    return ""


def labelled_by(acc):
    """The name of the label a control points to (Qt: the buddy label)."""
    try:
        for relation in acc.getRelationSet():
            if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
                for i in range(relation.getNTargets()):
                    target = relation.getTarget(i)
                    if target is not None and target.name:
                        return target.name
    except Exception:  # noqa: BLE001
        pass
    return ""


def spoken_name(acc, role):
    """What a screen reader says the control is: on Linux a combo box's name is its current
    item, so the label it is labelled by names it."""
    if role == pyatspi.ROLE_COMBO_BOX:
        return labelled_by(acc)
    return acc.name or ""


def problem_of(acc, role):
    name = spoken_name(acc, role).strip()
    if not name:
        return "no name"
    if len(LETTER.findall(name)) < 2:
        return "cryptic name %r" % name
    if MARKUP.search(name):
        return "markup in the name"
    shown = value_text(acc, role).strip()
    if shown and name == shown:
        return "named by its value %r" % name
    description = acc.description or ""
    if MARKUP.search(description):
        return "tool tip as markup: %r" % description[:60]
    return None


def walk(acc, roles, found, depth=0):
    """The showing interactive controls under acc (not inside one another's popups)."""
    if depth > 40:
        return
    state = states_of(acc)
    if state is None or not state.contains(pyatspi.STATE_SHOWING):
        return
    try:
        role = acc.getRole()
    except Exception:  # noqa: BLE001
        return
    if role in (pyatspi.ROLE_MENU_BAR, pyatspi.ROLE_SCROLL_BAR, pyatspi.ROLE_WINDOW):
        return
    if role in roles:
        found.append((acc, role))
        # A list's rows, a combo box's popup list and a spin box's inner field are parts of
        # the control, not controls of their own.
        if role in (pyatspi.ROLE_LIST, pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE_TABLE,
                    pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_SPIN_BUTTON, pyatspi.ROLE_PAGE_TAB):
            return
    try:
        count = acc.childCount
    except Exception:  # noqa: BLE001
        return
    for i in range(count):
        try:
            child = acc.getChildAtIndex(i)
        except Exception:  # noqa: BLE001
            continue
        if child is not None:
            walk(child, roles, found, depth + 1)


def find(acc, predicate, depth=0):
    if acc is None or depth > 40:
        return None
    try:
        if predicate(acc):
            return acc
        count = acc.childCount
    except Exception:  # noqa: BLE001
        return None
    for i in range(count):
        try:
            hit = find(acc.getChildAtIndex(i), predicate, depth + 1)
        except Exception:  # noqa: BLE001
            hit = None
        if hit is not None:
            return hit
    return None


def wait_for(condition, timeout, step=0.1):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        result = condition()
        if result:
            return result
        time.sleep(step)
    return None


def main():
    if len(sys.argv) < 3:
        fail_setup(__doc__)
    program, port = sys.argv[1], sys.argv[2]
    goal = float(sys.argv[3]) if len(sys.argv) > 3 else 0.95
    report = os.environ.get("TAVIK_ATSPI_REPORT")

    # A missing accessibility bus makes libatspi abort the process: ask it first.
    try:
        Atspi.set_timeout(3000, -1)
        desktop = pyatspi.Registry.getDesktop(0)
        desktop.childCount  # noqa: B018 - a call over the bus
    except Exception as error:  # noqa: BLE001
        fail_setup("SKIP: the accessibility bus does not start here (%s)" % error, 77)

    home = tempfile.mkdtemp(prefix="tavik-atspi-")
    env = dict(os.environ)
    env.update({
        "QT_QPA_PLATFORM": "xcb",
        "QT_ACCESSIBILITY": "1",
        "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
        "HOME": home,
        "XDG_CONFIG_HOME": os.path.join(home, ".config"),
        "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
    })
    log = open(os.path.join(home, "configurator.log"), "w")
    proc = subprocess.Popen([program, "--port", port, "--tab", "settings"], env=env,
                            stdout=log, stderr=subprocess.STDOUT)
    try:
        def application():
            try:
                for i in range(desktop.childCount):
                    app = desktop.getChildAtIndex(i)
                    if app is not None and app.get_process_id() == proc.pid:
                        return app
            except Exception:  # noqa: BLE001
                return None
            return None

        app = wait_for(application, 30, 0.2)
        if app is None:
            fail_setup("The configurator did not appear on the accessibility bus")
        frame = wait_for(lambda: find(app, lambda a: a.getRole() == pyatspi.ROLE_FRAME), 10)
        if frame is None:
            fail_setup("The configurator's window did not appear")
        # The controls show the base's values once its configuration has arrived.
        connected = wait_for(lambda: find(frame, lambda a: a.getRole() == pyatspi.ROLE_LABEL
                                          and "Connected" in (a.name or "")), 20, 0.3)
        if connected is None:
            fail_setup("The configurator did not connect to the simulated base")

        tabs = {}
        for acc in [find(frame, lambda a: a.getRole() == pyatspi.ROLE_PAGE_TAB_LIST)]:
            if acc is None:
                fail_setup("No page tab list in the window")
            for i in range(acc.childCount):
                tab = acc.getChildAtIndex(i)
                tabs[re.sub(r" \(\d+\)$", "", tab.name or "")] = tab

        roles = interactive_roles()
        worst = 1.0
        rows = []
        for title in TABS:
            tab = tabs.get(title)
            if tab is None:
                fail_setup("No tab %r (found %s)" % (title, sorted(tabs)))
            tab.queryAction().doAction(0)
            wait_for(lambda: states_of(tab) is not None
                     and states_of(tab).contains(pyatspi.STATE_SELECTED), 5)
            time.sleep(0.3)
            started = time.monotonic()
            found = []
            walk(frame, roles, found)
            problems = []
            # The same name for two controls of one kind tells a listener nothing.
            seen = {}
            for acc, role in found:
                key = (role, spoken_name(acc, role).strip())
                seen[key] = seen.get(key, 0) + 1
            for acc, role in found:
                problem = problem_of(acc, role)
                key = (role, spoken_name(acc, role).strip())
                if not problem and seen[key] > 1:
                    problem = "the same name as %d other control(s)" % (seen[key] - 1)
                if problem:
                    problems.append("%s %r: %s" % (acc.getRoleName(), key[1], problem))
            total = len(found)
            named = total - len(problems)
            ratio = named / total if total else 1.0
            worst = min(worst, ratio)
            rows.append((title, named, total, ratio, time.monotonic() - started))
            print("%-15s %3d of %3d well named (%.1f %%), walked in %.1f s"
                  % (title, named, total, 100 * ratio, rows[-1][4]), flush=True)
            for line in problems:
                print("    " + line)
            if os.environ.get("TAVIK_ATSPI_VERBOSE"):
                for acc, role in found:
                    print("      %s %r [%s]" % (acc.getRoleName(), spoken_name(acc, role),
                                               (acc.description or "")[:50]))
        if report:
            with open(report, "w") as out:
                out.write("| Tab | Well named | Shown controls | Share |\n|---|---|---|---|\n")
                for title, named, total, ratio, _ in rows:
                    out.write("| %s | %d | %d | %.1f %% |\n" % (title, named, total, 100 * ratio))
        if worst < goal:
            print("FAIL: a tab is below %.0f %% well named controls" % (100 * goal))
            return 1
        return 0
    finally:
        proc.terminate()
        try:
            proc.wait(5)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait(5)
        log.close()


if __name__ == "__main__":
    sys.exit(main())
