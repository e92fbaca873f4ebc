#!/usr/bin/env bash
# Runs inside dbus-run-session (see scripts/test): brings up the display, the sound server and
# the keyring of the test session, then ctest.
set -euo pipefail
source "$(dirname "$0")/common.sh"

root=$LUMORA_SESSION_ROOT
export HOME="$root/home" XDG_CONFIG_HOME="$root/config" XDG_DATA_HOME="$root/data"
export XDG_CACHE_HOME="$root/cache" XDG_RUNTIME_DIR="$root/runtime"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
export LANG=C.UTF-8 LC_ALL=C.UTF-8 TZ=UTC
export QT_QPA_PLATFORM=xcb LIBGL_ALWAYS_SOFTWARE=1 QT_XCB_GL_INTEGRATION=xcb_glx
if [ "$(id -u)" -eq 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
# Sanitizer builds: library noise is suppressed in scripts/sanitizers/, reasons given there.
# intercept_tls_get_addr=0: the leak checker misreads glibc's dynamic TLS blocks and crashes
# while scanning them at exit (now and then, under load); the blocks stay reachable as heap.
export ASAN_OPTIONS="intercept_tls_get_addr=0 ${ASAN_OPTIONS:-}"
# ignore_noninstrumented_modules=1: interceptors called from libraries built without
# ThreadSanitizer (Qt, GLib, D-Bus, Mesa) are not taken for the program's accesses.
# die_after_fork=0: the tests start programs through QProcess, which forks the threaded test
# process and execs at once; ThreadSanitizer would otherwise end the child before the exec.
export TSAN_OPTIONS="suppressions=$LUMORA_ROOT/scripts/sanitizers/tsan.supp ignore_noninstrumented_modules=1 die_after_fork=0 ${TSAN_OPTIONS:-}"

pids=()
# Every server of the session runs in the foreground as a child of this script, so that it can
# be stopped and waited for: none may still write into the session folder while it is removed.
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
}
trap cleanup EXIT

# Display: Xvfb picks a free number itself, so several test runs can share the machine.
exec 3<> "$root/display"
Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp +extension GLX +render -noreset >"$root/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 1 200); do [ -s "$root/display" ] && break; sleep 0.05; done
display=$(head -n1 "$root/display" | tr -dc '0-9')
exec 3>&-
if [ -z "$display" ]; then lumora_log "Xvfb did not start; see $root/xvfb.log"; exit 1; fi
export DISPLAY=":$display"

# Sound: a PulseAudio server of this session whose default sink is a null sink.
pulseaudio --daemonize=no --exit-idle-time=-1 --disallow-exit --system=false \
  --log-target=file:"$root/pulseaudio.log" -n \
  -L "module-native-protocol-unix" -L "module-null-sink sink_name=lumora_null" \
  -L "module-always-sink" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 1 200); do pactl info >/dev/null 2>&1 && break; sleep 0.05; done
pactl set-default-sink lumora_null >/dev/null 2>&1 || lumora_log "pulseaudio did not start; see $root/pulseaudio.log"

# Keyring: a Secret Service on this session's bus, unlocked with a throw-away password.
printf 'lumora-test' | gnome-keyring-daemon --foreground --unlock --components=secrets >"$root/keyring.log" 2>&1 &
pids+=($!)
secrets_up() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true'
}
for _ in $(seq 1 200); do secrets_up && break; sleep 0.05; done
secrets_up || lumora_log "the keyring did not start; see $root/keyring.log"

cd "$LUMORA_BUILD_DIR"
ctest --output-on-failure --parallel "${LUMORA_JOBS:-$(nproc)}" --timeout 300 "$@"
