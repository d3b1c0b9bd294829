#!/usr/bin/env bash
# Starts the real program on a private X server and judges it only from outside the process: the
# window by its X title, the counters through the accessibility bus and the screen's pixels, the
# refusal of a second instance, and a clean exit after the exit question.
#
# Usage: smoke_test.sh PATH_TO_PLinkscope
# Exit codes: 0 passed, 77 skipped (no Xvfb), anything else failed.
set -euo pipefail
# Every background job gets its own process group, so cleanup can end a job together with the
# helpers it spawned (the accessibility registry is started on demand and left in that group).
set -m

program=${1:?usage: smoke_test.sh PATH_TO_PLinkscope}
readonly main_title='OrvoLinkscope V2.9(网络连接查看器)'
readonly box_title='OrvoLinkscope'
readonly refusal_text='The program already start'
readonly exit_question='您确认要退出网络连接查看器?'
# Generous: start-up on a loaded two-core machine can be slow; nothing here measures speed.
readonly deadline_seconds=60

log() { echo "smoke: $*"; }
fail() {
    echo "smoke: FAIL: $*" >&2
    exit 1
}

if ! command -v Xvfb >/dev/null 2>&1; then
    echo "smoke: SKIP: Xvfb is not installed"
    exit 77
fi
[ -x "$program" ] || fail "not an executable: $program"
for tool in xdotool dbus-daemon dbus-send; do
    command -v "$tool" >/dev/null 2>&1 || fail "$tool is not installed"
done
launcher=
for candidate in /usr/libexec/at-spi-bus-launcher /usr/lib/at-spi2-core/at-spi-bus-launcher; do
    if [ -x "$candidate" ]; then
        launcher=$candidate
        break
    fi
done
[ -n "$launcher" ] || fail "at-spi-bus-launcher is not installed (package at-spi2-core)"
# The accessibility bindings come with the distribution's interpreter; a python3 earlier in PATH
# (a virtual environment, pyenv) usually lacks them.
python=
for candidate in /usr/bin/python3 "$(command -v python3 || true)"; do
    if [ -n "$candidate" ] && "$candidate" -c 'import pyatspi' >/dev/null 2>&1; then
        python=$candidate
        break
    fi
done
[ -n "$python" ] || fail "no python3 with pyatspi (package python3-pyatspi)"

# The single-instance mark and the connection tables both belong to a network namespace. A
# private one keeps a PLinkscope the user runs elsewhere from refusing ours, and leaves our own
# sockets as the only ones listed, so the counters can be checked exactly.
if [ -z "${LINKSCOPE_SMOKE_ISOLATED:-}" ]; then
    for isolation in "--net" "--user --map-current-user --net" "--user --map-root-user --net"; do
        # shellcheck disable=SC2086 # the options are meant to split
        if unshare $isolation true >/dev/null 2>&1; then
            LINKSCOPE_SMOKE_ISOLATED=yes exec unshare $isolation -- bash "$0" "$@"
        fi
    done
    log "no private network namespace can be made; running among the machine's own sockets"
fi
isolated=${LINKSCOPE_SMOKE_ISOLATED:-no}

work=$(mktemp -d "${TMPDIR:-/tmp}/linkscope-smoke.XXXXXX")
process_groups=()

cleanup() {
    local status=$?
    trap - EXIT INT TERM HUP
    local index
    for ((index = ${#process_groups[@]} - 1; index >= 0; index--)); do
        kill -TERM -- "-${process_groups[index]}" 2>/dev/null || true
    done
    for index in "${process_groups[@]}"; do
        wait "$index" 2>/dev/null || true
    done
    if [ "$status" -ne 0 ] && [ "$status" -ne 77 ]; then
        for file in "$work"/*.log; do
            [ -s "$file" ] || continue
            echo "----- ${file##*/}" >&2
            tail -n 40 "$file" >&2
        done
    fi
    rm -rf "$work"
    exit "$status"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

# start_job NAME COMMAND...: runs COMMAND in the background, output in $work/NAME.log; the pid
# (also its process group) is left in $job.
start_job() {
    local name=$1
    shift
    "$@" >"$work/$name.log" 2>&1 &
    job=$!
    process_groups+=("$job")
}

deadline_passed() { [ "$SECONDS" -ge "$1" ]; }

# An ended child stays a zombie until it is waited for, and kill -0 still finds a zombie.
alive() {
    [ -r "/proc/$1/status" ] && ! grep -q '^State:[[:space:]]*Z' "/proc/$1/status" 2>/dev/null
}

mkdir -p "$work/run" "$work/home/.config" "$work/home/.cache" "$work/home/.local/share"
chmod 700 "$work/run"
export HOME="$work/home"
export XDG_RUNTIME_DIR="$work/run"
export XDG_CONFIG_HOME="$HOME/.config" XDG_CACHE_HOME="$HOME/.cache"
export XDG_DATA_HOME="$HOME/.local/share"
export LC_ALL=C.UTF-8
export QT_QPA_PLATFORM=xcb
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
unset WAYLAND_DISPLAY AT_SPI_BUS_ADDRESS SESSION_MANAGER DBUS_SESSION_BUS_ADDRESS DISPLAY

# --- The helper that reads the accessibility tree and the screen; kept inside this file. -------
cat >"$work/probe.py" <<'PYTHON'
import ctypes
import sys

import pyatspi

# Trees and tables can hold thousands of rows: walks stop at them, only rows() reads one.
SKIPPED_ROLES = {pyatspi.ROLE_TREE, pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE_TABLE,
                 pyatspi.ROLE_LIST, pyatspi.ROLE_LIST_BOX}


def application_of(pid):
    for application in pyatspi.Registry.getDesktop(0):
        if application is not None and application.get_process_id() == pid:
            return application
    return None


def walk(node, depth=0):
    yield node
    if depth > 8 or node.getRole() in SKIPPED_ROLES:
        return
    for child in node:
        if child is not None:
            yield from walk(child, depth + 1)


def extents(node):
    box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return box.x, box.y, box.width, box.height


def colour_in(box):
    """Names the text colour of a box on screen: red, blue, none or mixed."""
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XGetImage.restype = ctypes.c_void_p
    x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                              ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
    x11.XGetPixel.restype = ctypes.c_ulong
    x11.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
    display = x11.XOpenDisplay(None)
    if not display:
        raise RuntimeError("cannot open the X display")
    x, y, width, height = box
    z_pixmap, all_planes = 2, 0xFFFFFFFF
    image = x11.XGetImage(display, x11.XDefaultRootWindow(display), x, y, width, height,
                          all_planes, z_pixmap)
    if not image:
        raise RuntimeError("cannot read the screen at %r" % (box,))
    red = blue = 0
    for row in range(height):
        for column in range(width):
            pixel = x11.XGetPixel(image, column, row)
            r, g, b = (pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF
            if r >= 160 and g <= 90 and b <= 90:
                red += 1
            elif b >= 160 and r <= 90 and g <= 90:
                blue += 1
    if red and blue:
        return "mixed"
    return "red" if red else "blue" if blue else "none"


def counters(pid, title):
    """Prints the two counters of the sentence in the top panel of the window titled title."""
    application = application_of(pid)
    if application is None:
        return 3
    windows = [child for child in application if child is not None and child.name == title]
    if len(windows) != 1:
        return 3
    sentence = ["当前有", None, "个程序已连接或尝试连接网络，共建立", None, "个连接。"]
    for node in walk(windows[0]):
        labels = [child for child in node
                  if child is not None and child.getRole() == pyatspi.ROLE_LABEL]
        for start in range(len(labels) - len(sentence) + 1):
            part = labels[start:start + len(sentence)]
            if all(text is None or label.name == text for label, text in zip(part, sentence)):
                boxes = [extents(label) for label in part]
                # The sentence reads left to right on screen, not just in the tree.
                left_to_right = all(a[0] + a[2] <= b[0] + 1 for a, b in zip(boxes, boxes[1:]))
                print("app_count=%s" % part[1].name)
                print("net_count=%s" % part[3].name)
                print("order=%s" % ("left-to-right" if left_to_right else "scrambled"))
                print("app_count_colour=%s" % colour_in(boxes[1]))
                print("net_count_colour=%s" % colour_in(boxes[3]))
                print("sentence_colour=%s" % colour_in(boxes[0]))
                return 0
    return 3


def rows(pid, title):
    """Prints the rows of the connection list in the window titled title, one a line, as
    tab-separated column=value pairs, whether or not a column is shown."""
    application = application_of(pid)
    if application is None:
        return 3
    windows = [child for child in application if child is not None and child.name == title]
    if len(windows) != 1:
        return 3
    for node in walk(windows[0]):
        if node.getRole() not in SKIPPED_ROLES:
            continue
        table = node.queryTable()
        columns = [table.getColumnHeader(column).name for column in range(table.nColumns)]
        for row in range(table.nRows):
            cells = [table.getAccessibleAt(row, column).name for column in range(table.nColumns)]
            print("\t".join("%s=%s" % pair for pair in zip(columns, cells)))
        return 0
    return 3


def shows_text(pid, text):
    """Succeeds when the process's windows show an element named text."""
    application = application_of(pid)
    if application is None:
        return 3
    for node in walk(application):
        if node.name == text:
            return 0
    return 3


class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 24)]


def ask_to_close(window):
    """Sends WM_DELETE_WINDOW, what a window manager's close button does; there is none here."""
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                               ctypes.c_void_p]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(None)
    if not display:
        raise RuntimeError("cannot open the X display")
    event = ClientMessage()
    event.type = 33  # ClientMessage
    event.window = window
    event.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
    event.format = 32
    event.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
    event.data[1] = 0  # CurrentTime
    if not x11.XSendEvent(display, window, 0, 0, ctypes.byref(event)):
        raise RuntimeError("XSendEvent failed")
    x11.XFlush(display)
    x11.XCloseDisplay(display)
    return 0


def main(argv):
    command = argv[1]
    if command == "counters":
        return counters(int(argv[2]), argv[3])
    if command == "rows":
        return rows(int(argv[2]), argv[3])
    if command == "shows-text":
        return shows_text(int(argv[2]), argv[3])
    if command == "close":
        return ask_to_close(int(argv[2]))
    raise SystemExit("unknown command " + command)


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv))
    except (RuntimeError, LookupError) as error:
        # The tree changes while it is read (windows come and go); the caller asks again.
        print("probe: %s" % error, file=sys.stderr)
        sys.exit(3)
PYTHON

probe() { timeout 30 "$python" "$work/probe.py" "$@"; }

# windows_titled TITLE [PID]: the viewable windows whose title is exactly TITLE (and, when given,
# that belong to PID).
windows_titled() {
    local window
    for window in $(xdotool search --onlyvisible --name 'OrvoLinkscope' 2>/dev/null || true); do
        [ "$(xdotool getwindowname "$window" 2>/dev/null || true)" = "$1" ] || continue
        if [ $# -ge 2 ] && [ "$(xdotool getwindowpid "$window" 2>/dev/null || true)" != "$2" ]; then
            continue
        fi
        echo "$window"
    done
}

# wait_for_window TITLE PID: waits for exactly one such window and leaves its id in $window.
wait_for_window() {
    local until=$((SECONDS + deadline_seconds)) found
    while :; do
        found=$(windows_titled "$@")
        if [ -n "$found" ] && [ "$(wc -l <<<"$found")" -eq 1 ]; then
            window=$found
            return 0
        fi
        deadline_passed "$until" &&
            fail "no single window titled '$1' of process $2 (found: ${found:-none})"
        sleep 0.5
    done
}

# wait_for_text PID TEXT: waits until the process shows TEXT through the accessibility bus.
wait_for_text() {
    local until=$((SECONDS + deadline_seconds))
    until probe shows-text "$1" "$2"; do
        deadline_passed "$until" && fail "process $1 shows no '$2' on the accessibility bus"
        sleep 0.5
    done
}

# answer_box WINDOW PID: presses Return in the box until its process is gone; leaves the exit
# code in $exit_code. No window manager runs, so the box is given the keyboard focus directly.
answer_box() {
    local until=$((SECONDS + deadline_seconds))
    while alive "$2"; do
        if [ -n "$(windows_titled "$box_title" "$2")" ]; then
            timeout 10 xdotool windowfocus --sync "$1" >/dev/null 2>&1 || true
            xdotool key --clearmodifiers Return >/dev/null 2>&1 || true
        fi
        deadline_passed "$until" && fail "process $2 did not end after Return on its box"
        sleep 1
    done
    exit_code=0
    wait "$2" || exit_code=$?
}

# --- A private X server, session bus and accessibility bus. ------------------------------------
start_job xvfb Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display"
until=$((SECONDS + deadline_seconds))
until grep -qE '^[0-9]+$' "$work/display" 2>/dev/null; do
    alive "$job" || fail "Xvfb ended at start-up"
    deadline_passed "$until" && fail "Xvfb did not report a display"
    sleep 0.2
done
DISPLAY=":$(head -n 1 "$work/display")"
export DISPLAY
log "X server on $DISPLAY"

start_job dbus dbus-daemon --session --nofork --print-address=3 \
    --address="unix:path=$XDG_RUNTIME_DIR/bus" 3>"$work/bus-address"
until=$((SECONDS + deadline_seconds))
until [ -s "$work/bus-address" ]; do
    alive "$job" || fail "the session bus ended at start-up"
    deadline_passed "$until" && fail "the session bus did not start"
    sleep 0.2
done
DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$work/bus-address")
export DBUS_SESSION_BUS_ADDRESS

# Qt does not start the accessibility bus itself; it only joins one that is announced.
start_job at-spi "$launcher" --launch-immediately
until=$((SECONDS + deadline_seconds))
until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus 2>/dev/null | grep -q 'boolean true'; do
    alive "$job" || fail "at-spi-bus-launcher ended at start-up"
    deadline_passed "$until" && fail "the accessibility bus was not announced"
    sleep 0.2
done

# A loopback TCP listener and UDP endpoint of our own, so at least one program and one
# connection exist whatever else the machine runs, and whether or not local pairs are hidden.
start_job listener "$python" -c '
import signal, socket
listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
listener.bind(("127.0.0.1", 0))
listener.listen()
endpoint = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
endpoint.bind(("127.0.0.1", 0))
print("tcp", listener.getsockname()[1], "udp", endpoint.getsockname()[1], flush=True)
signal.pause()
'
until=$((SECONDS + deadline_seconds))
until grep -q '^tcp ' "$work/listener.log"; do
    alive "$job" || fail "the loopback listener ended at start-up"
    deadline_passed "$until" && fail "the loopback listener did not start"
    sleep 0.2
done
listener=$job
log "own sockets: $(head -n 1 "$work/listener.log")"

# --- The first instance and its window. -------------------------------------------------------
started=$SECONDS
start_job first "$program"
first=$job
until=$((SECONDS + deadline_seconds))
while :; do
    main_window=$(windows_titled "$main_title" "$first")
    [ -n "$main_window" ] && [ "$(wc -l <<<"$main_window")" -eq 1 ] && break
    if [ "$isolated" = no ] && [ -n "$(windows_titled "$box_title" "$first")" ]; then
        fail "the first instance shows a box instead of its window; without a private network" \
            "namespace a PLinkscope of this user running elsewhere makes it refuse to start"
    fi
    alive "$first" || fail "the first instance ended at start-up"
    deadline_passed "$until" &&
        fail "no single window titled '$main_title' of process $first (found: ${main_window:-none})"
    sleep 0.5
done
log "main window $main_window of process $first after $((SECONDS - started)) s"

# --- The counters, read through the accessibility bus and checked on screen. -------------------
until=$((SECONDS + deadline_seconds))
while :; do
    alive "$first" || fail "the first instance ended"
    report=$(probe counters "$first" "$main_title" 2>>"$work/probe.log" || true)
    app_count=$(sed -n 's/^app_count=//p' <<<"$report")
    net_count=$(sed -n 's/^net_count=//p' <<<"$report")
    # The labels start as 0 and are filled by the first snapshot.
    if [[ $app_count =~ ^[0-9]+$ && $net_count =~ ^[0-9]+$ ]] &&
        ((10#$app_count >= 1 && 10#$net_count >= 1)); then
        break
    fi
    deadline_passed "$until" &&
        fail "counters not read as numbers >= 1" \
            "(programs '${app_count:-?}', connections '${net_count:-?}')"
    sleep 1
done
log "counters: $app_count programs, $net_count connections"
if [ "$isolated" = yes ]; then
    # Only our listener's two sockets exist in this namespace: one program, two rows, and the
    # rows name our process and ports.
    if [ "$app_count" -ne 1 ] || [ "$net_count" -ne 2 ]; then
        fail "expected 1 program and 2 connections in the private namespace," \
            "read $app_count and $net_count"
    fi
    read -r _ tcp_port _ udp_port <"$work/listener.log"
    rows=$(probe rows "$first" "$main_title" 2>>"$work/probe.log") ||
        fail "could not read the connection list through the accessibility bus"
    [ "$(wc -l <<<"$rows")" -eq 2 ] || fail "expected 2 rows in the list, read:"$'\n'"$rows"
    for expected in "TCP $tcp_port 0.0.0.0 监听" "UDP $udp_port  "; do
        read -r protocol port remote state <<<"$expected"
        row=$(grep -F $'\t'"协议=$protocol"$'\t' <<<"$rows" || true)
        for field in "进程ID=$listener" "本地IP=127.0.0.1" "本地端口=$port" \
            "目标IP=$remote" "状态=$state"; do
            [[ $'\t'$row$'\t' == *$'\t'"$field"$'\t'* ]] ||
                fail "no $protocol row with $field for our listener, rows read:"$'\n'"$rows"
        done
    done
    log "the list shows exactly our listener's TCP port $tcp_port and UDP port $udp_port"
fi
grep -qx 'order=left-to-right' <<<"$report" || fail "the sentence is not laid out left to right"
grep -qx 'app_count_colour=red' <<<"$report" ||
    fail "the program counter is not drawn in red ($(grep app_count_colour <<<"$report"))"
grep -qx 'net_count_colour=blue' <<<"$report" ||
    fail "the connection counter is not drawn in blue ($(grep net_count_colour <<<"$report"))"
grep -qx 'sentence_colour=none' <<<"$report" ||
    fail "the sentence around the counters is coloured ($(grep sentence_colour <<<"$report"))"

# --- A second instance is refused with a box and ends with 0. ----------------------------------
start_job second "$program"
second=$job
wait_for_window "$box_title" "$second"
refusal_box=$window
wait_for_text "$second" "$refusal_text"
[ -z "$(windows_titled "$main_title" "$second")" ] ||
    fail "the second instance opened a main window"
log "second instance $second shows '$refusal_text'"
answer_box "$refusal_box" "$second"
[ "$exit_code" -eq 0 ] || fail "the second instance ended with $exit_code, not 0"
alive "$first" || fail "the first instance ended with the second"
remaining=$(windows_titled "$main_title")
[ "$remaining" = "$main_window" ] ||
    fail "expected only window $main_window titled '$main_title', found: ${remaining:-none}"
log "second instance ended with 0; one main window remains"

# --- Closing the first instance asks first; Yes is the default answer. -------------------------
probe close "$main_window" || fail "could not ask window $main_window to close"
wait_for_window "$box_title" "$first"
question_box=$window
wait_for_text "$first" "$exit_question"
answer_box "$question_box" "$first"
[ "$exit_code" -eq 0 ] || fail "the first instance ended with $exit_code, not 0"
[ -z "$(windows_titled "$main_title")" ] || fail "a main window is still shown"
log "first instance asked '$exit_question' and ended with 0; passed in $SECONDS s"
