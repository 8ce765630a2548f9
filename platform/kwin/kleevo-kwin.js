// Kleevo's helper inside KWin. On Wayland only the compositor knows where other programs' windows
// are and may move a window; the program loads this script into KWin over D-Bus, one copy per
// running program, and the two talk over D-Bus: the script reports every window (caption, class,
// frame geometry, minimized state, desktop) as it appears, changes and goes away, and carries out
// what the program asks of its own windows (move, keep above, keep off the taskbar). While the
// note follows a window, the script moves the note itself as soon as that window moves, in the
// same frame; the program's own tick still puts it right after.
//
// KWin 5.27's scripting API. The program fills in the three names below before it loads the file.
var service = "@SERVICE@";
var plugin = "@PLUGIN@";
var ownPid = @PID@;
var path = "/Kleevo";
var iface = "org.kleevo.Kleevo1";

var windows = {}; // id -> window
var following = null; // {note: id, target: id}
var refusesFocus = {}; // ids of the program's windows that never take the keyboard
var own = {}; // ids of the program's windows
var lastActive = null; // the last window of another program that had the keyboard

function idOf(w) {
    return w.internalId.toString();
}

function describe(w) {
    var g = w.frameGeometry;
    var c = w.clientGeometry || g; // the window inside the frame KWin draws, if it draws one
    return {
        id: idOf(w),
        caption: String(w.caption),
        cls: String(w.resourceClass),
        pid: w.pid,
        x: Math.round(g.x),
        y: Math.round(g.y),
        w: Math.round(g.width),
        h: Math.round(g.height),
        cw: Math.round(c.width),
        ch: Math.round(c.height),
        minimized: !!w.minimized,
        desktop: w.onAllDesktops ? -1 : w.desktop,
        above: !!w.keepAbove,
        transient: !!w.transient
    };
}

function report(w) {
    if (windows[idOf(w)])
        callDBus(service, path, iface, "Update", JSON.stringify(describe(w)));
}

// The program's windows go away when it ends, also when it is killed: the script then checks
// whether the program's bus name is still there, and unloads itself once it is not. It checks
// again at every window that comes or goes, is minimized or restored, and at every switch of
// desktop: KWin gives a script no timer, and a program killed while it showed no window has no
// window of its own to go. When asked with a second argument, it asks again as long as that says
// so and the name is still there.
function checkProgram(again) {
    callDBus("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
             "NameHasOwner", service, function(has) {
                 if (!has)
                     callDBus("org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting",
                              "unloadScript", plugin);
                 else if (again && again())
                     checkProgram(again);
             });
}

// Tells the program something, and checks that it is still there until it answers: when one of
// its own windows goes. KWin may see a killed program's window go before the bus has found its
// connection closed (on a loaded machine the dying program may not even have closed it yet), and
// the bus then says the name is still there; no other event may come to check again. A program
// that is there answers after a round trip; a killed one never does (KWin drops the bus's error),
// and its name goes as soon as the bus has found the connection closed. Two seconds at most, for
// a program too busy to answer.
function tellProgram(method, arg) {
    var answered = false, until = Date.now() + 2000;
    callDBus(service, path, iface, method, arg, function() {
        answered = true;
    });
    checkProgram(function() {
        return !answered && Date.now() < until;
    });
}

// The note moves with the window it follows, by as much as the window moved.
function followMove(w, old) {
    if (!following || idOf(w) !== following.target || !old)
        return;
    var note = windows[following.note];
    if (!note)
        return;
    var g = w.frameGeometry;
    var dx = Math.round(g.x - old.x), dy = Math.round(g.y - old.y);
    if (dx === 0 && dy === 0)
        return;
    var n = note.frameGeometry;
    note.frameGeometry = {x: n.x + dx, y: n.y + dy, width: n.width, height: n.height};
}

function watch(w) {
    if (!w || windows[idOf(w)])
        return;
    if (w.popupWindow || w.specialWindow && !w.dialog)
        return;
    windows[idOf(w)] = w;
    if (w.pid === ownPid)
        own[idOf(w)] = true;
    w.frameGeometryChanged.connect(function(window, old) {
        followMove(w, old);
        report(w);
    });
    w.captionChanged.connect(function() { report(w); });
    w.desktopChanged.connect(function() { report(w); });
    w.keepAboveChanged.connect(function() { report(w); });
    if (w.minimizedChanged)
        w.minimizedChanged.connect(function() { report(w); });
    report(w);
}

workspace.clientAdded.connect(function(w) {
    watch(w);
    checkProgram();
});
workspace.clientRemoved.connect(function(w) {
    var id = idOf(w);
    if (!windows[id])
        return;
    delete windows[id];
    delete refusesFocus[id];
    if (lastActive && idOf(lastActive) === id)
        lastActive = null;
    if (own[id]) {
        delete own[id];
        tellProgram("Removed", id);
    } else {
        callDBus(service, path, iface, "Removed", id);
        checkProgram();
    }
});
// The note never takes the keyboard: KWin gives it to every window it shows, and to the one below
// a window that goes away. The window that had it gets it back, once KWin is done with the
// activation (from inside it, KWin 5.27 crashes): a call to the bus comes back in the next pass
// of its event loop, and KWin gives a script no other way to wait.
function giveBackFocus(from) {
    callDBus("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetId",
             function() {
                 var active = workspace.activeClient;
                 if (active && idOf(active) === idOf(from) && lastActive &&
                     windows[idOf(lastActive)] && !lastActive.minimized)
                     workspace.activeClient = lastActive;
             });
}
workspace.clientActivated.connect(function(w) {
    if (!w)
        return;
    if (refusesFocus[idOf(w)]) {
        giveBackFocus(w);
        return;
    }
    if (w.pid !== ownPid)
        lastActive = w;
});
workspace.clientMinimized.connect(function(w) {
    report(w);
    checkProgram();
});
workspace.clientUnminimized.connect(function(w) {
    report(w);
    checkProgram();
});
workspace.currentDesktopChanged.connect(function() {
    callDBus(service, path, iface, "Desktop", workspace.currentDesktop);
    checkProgram();
});

function carryOut(command) {
    if (command.op === "follow") {
        following = command.target ? {note: command.note, target: command.target} : null;
        return;
    }
    var w = windows[command.id];
    if (!w || w.pid !== ownPid)
        return;
    if (command.nofocus) {
        refusesFocus[command.id] = true;
        // Shown before the program could say so: KWin may have given it the keyboard already.
        if (workspace.activeClient && idOf(workspace.activeClient) === command.id)
            giveBackFocus(w);
    }
    if (command.skip) {
        w.skipTaskbar = true;
        w.skipSwitcher = true;
        w.skipPager = true;
    }
    if (command.above !== undefined)
        w.keepAbove = command.above;
    if (command.desktop !== undefined) {
        if (command.desktop < 0)
            w.onAllDesktops = true;
        else
            w.desktop = command.desktop;
    }
    if (command.x !== undefined || command.w !== undefined) {
        var g = w.frameGeometry;
        w.frameGeometry = {
            x: command.x !== undefined ? command.x : g.x,
            y: command.y !== undefined ? command.y : g.y,
            width: command.w !== undefined ? command.w : g.width,
            height: command.h !== undefined ? command.h : g.height
        };
    }
}

// The program answers when it has something to ask, or after a while with nothing, and the
// script asks again at once: the program's requests reach KWin without a poll.
function next() {
    callDBus(service, path, iface, "Next", function(reply) {
        var commands = [];
        try {
            commands = JSON.parse(reply);
        } catch (e) {
        }
        for (var i = 0; i < commands.length; i++)
            carryOut(commands[i]);
        next();
    });
}

callDBus(service, path, iface, "Desktop", workspace.currentDesktop);
// A program killed before KWin ran the script has gone with its windows: nothing else would check.
checkProgram();
if (workspace.activeClient && workspace.activeClient.pid !== ownPid)
    lastActive = workspace.activeClient;
var all = workspace.clientList();
for (var i = 0; i < all.length; i++)
    watch(all[i]);
next();
