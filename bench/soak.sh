#!/usr/bin/env bash
# Soak run (by hand, never in CI): the real window with auto-refresh on, for a while, while helper
# processes come and go and open and close sockets as fast as they can. Prints the window's memory
# and descriptor count once a minute, and the figures at the start and at the end.
#
#   bench/soak.sh build/src/app/PLinkscope [minutes (60)] [socket_holder (build/bench/socket_holder)]
set -euo pipefail

program=$(realpath "$1")
minutes=${2:-60}
holder=$(realpath "${3:-$(dirname "$program")/../../bench/socket_holder}")
work=$(mktemp -d /tmp/linkscope-soak.XXXXXX)
cleanup() {
    kill "$churn" "$window" "$xvfb" 2>/dev/null || true
    pkill -P $$ 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# The settings file lives beside the executable: a copy of it in the work folder turns
# auto-refresh on without touching the build.
cp "$program" "$work/"
printf '[Set]\nAutoRefresh=1\n' > "$work/Linkscope.ini"
mkdir -m 700 "$work/runtime"

exec 3> "$work/display"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")" XDG_RUNTIME_DIR="$work/runtime"

"$work/$(basename "$program")" >/dev/null 2>&1 &
window=$!
sleep 5

# Churn: short-lived holders with a random number of connections each.
(
    while true; do
        for _ in 1 2 3 4; do
            (sleep 0.$((RANDOM % 9 + 1)) | "$holder" --tcp-pairs $((RANDOM % 40)) --udp 2 >/dev/null 2>&1 &)
        done
        sleep 0.2
    done
) &
churn=$!

sample() {
    local rss fds
    rss=$(awk '/^VmRSS/ {print $2}' "/proc/$window/status")
    fds=$(find "/proc/$window/fd" -mindepth 1 -maxdepth 1 | wc -l)
    printf '%s minute %3d: rss %6d KB, descriptors %3d\n' "$(date +%H:%M:%S)" "$1" "$rss" "$fds"
}

sample 0
for minute in $(seq "$minutes"); do
    sleep 60
    kill -0 "$window" 2>/dev/null || { echo "the window ended early"; exit 1; }
    sample "$minute"
done
echo "peak rss: $(awk '/^VmHWM/ {print $2}' "/proc/$window/status") KB"
