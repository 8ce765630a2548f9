#!/usr/bin/python3
"""Drives a program through the accessibility bus (AT-SPI) alone, as a screen reader or a switch
user's tool does: no pointer, no keyboard. Each command looks once and answers by its exit
status (0 found or done, 1 not found, 2 bad use), so that a test waits for it with its wait
helper. Objects are found by their AT-SPI role name ("push button", "dialog", "text") and their
exact name, among the showing objects of the application named by --app (default Kleevo).

    atspi.py find ROLE NAME           exits 0 if such an object is showing
    atspi.py press ROLE NAME          does the object's press (or click) action
    atspi.py set-text ROLE NAME TEXT  replaces the text of an editable object
    atspi.py get ROLE NAME FIELD      prints its description, text or extents ("x y w h")
    atspi.py unnamed ROLE NAME        lists the controls inside the object that have neither a
                                      name nor a label; exits 1 if there are any
    atspi.py dump                     prints the application's tree
"""

import sys

import pyatspi

# The roles of what a user operates or reads a value from; containers and static texts name
# nothing by themselves.
CONTROL_ROLES = {
    pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX,
    pyatspi.ROLE_RADIO_BUTTON, pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY,
    pyatspi.ROLE_PASSWORD_TEXT, pyatspi.ROLE_SPIN_BUTTON, pyatspi.ROLE_SLIDER, pyatspi.ROLE_LIST,
    pyatspi.ROLE_LIST_BOX, pyatspi.ROLE_SCROLL_BAR,
}


def applications(name):
    desktop = pyatspi.Registry.getDesktop(0)
    return [app for app in desktop if app is not None and app.name == name]


def showing(acc):
    states = acc.getState()
    return states.contains(pyatspi.STATE_SHOWING) and states.contains(pyatspi.STATE_VISIBLE)


def walk(acc):
    yield acc
    for index in range(acc.childCount):
        child = acc.getChildAtIndex(index)
        if child is not None:
            yield from walk(child)


def find(app_name, role, name):
    for app in applications(app_name):
        for acc in walk(app):
            if acc.getRoleName() == role and acc.name == name and showing(acc):
                return acc
    return None


def labelled(acc):
    return any(r.getRelationType() == pyatspi.RELATION_LABELLED_BY and r.getNTargets() > 0
               for r in acc.getRelationSet())


def describe(acc, depth):
    relations = [
        "%s:%s" % (r.getRelationType().value_nick,
                   ",".join(repr(r.getTarget(i).name) for i in range(r.getNTargets())))
        for r in acc.getRelationSet()
    ]
    try:
        action = acc.queryAction()
        actions = [action.getName(i) for i in range(action.nActions)]
    except NotImplementedError:
        actions = []
    return "%s[%s] %r desc=%r actions=%s relations=%s" % (
        "  " * depth, acc.getRoleName(), acc.name, acc.description, actions, relations)


def dump(acc, depth=0):
    print(describe(acc, depth))
    for index in range(acc.childCount):
        child = acc.getChildAtIndex(index)
        if child is not None:
            dump(child, depth + 1)


def press(acc):
    action = acc.queryAction()
    for index in range(action.nActions):
        if action.getName(index).lower() in ("press", "click"):
            return action.doAction(index)
    return False


def main(argv):
    app = "Kleevo"
    if len(argv) > 2 and argv[1] == "--app":
        app = argv[2]
        argv = argv[:1] + argv[3:]
    if len(argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    command, args = argv[1], argv[2:]
    if command == "dump":
        for application in applications(app):
            dump(application)
        return 0
    arity = {"find": 2, "press": 2, "set-text": 3, "get": 3, "unnamed": 2}
    if arity.get(command) != len(args):
        print("atspi.py: bad use of %r; see the usage at the top of the script" % command,
              file=sys.stderr)
        return 2
    acc = find(app, args[0], args[1])
    if acc is None:
        return 1
    if command == "find":
        return 0
    if command == "press":
        return 0 if press(acc) else 1
    if command == "set-text":
        return 0 if acc.queryEditableText().setTextContents(args[2]) else 1
    if command == "get":
        field = args[2]
        if field == "description":
            print(acc.description)
        elif field == "text":
            text = acc.queryText()
            print(text.getText(0, text.characterCount))
        elif field == "extents":
            box = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            print(box.x, box.y, box.width, box.height)
        else:
            print("atspi.py: no field %r" % field, file=sys.stderr)
            return 2
        return 0
    if command == "unnamed":
        bare = [control for control in walk(acc)
                if control.getRole() in CONTROL_ROLES and not control.name and not labelled(control)]
        for control in bare:
            print(describe(control, 0))
        return 1 if bare else 0
    print("atspi.py: unknown command %r" % command, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
