#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Started where there is no display to show on, or on a platform chosen by
# hand that cannot start, the game says so in one line and exits with status
# 1 (no abort, no core); a platform chosen by hand that can start runs.
#   nodisplay_check.sh PATH-TO-ZELVIK
set -uo pipefail
game=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
passes=0 failures=0
check() { if eval "$2"; then echo "PASS: $1"; passes=$((passes + 1)); else echo "FAIL: $1"; failures=$((failures + 1)); fi; }

# name, environment, what the line must name
cases=(
  "no display at all|env -u DISPLAY -u WAYLAND_DISPLAY|DISPLAY is not set"
  "an X server that is not there|env -u WAYLAND_DISPLAY DISPLAY=:987|\":987\" cannot be opened"
  "a Wayland socket that is not there|env -u DISPLAY WAYLAND_DISPLAY=zelvik-none XDG_RUNTIME_DIR=$tmp|\"zelvik-none\" cannot be reached"
  "an empty platform variable chooses nothing|env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=|DISPLAY is not set"
  "Wayland chosen by hand, with no compositor|env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=wayland|WAYLAND_DISPLAY is not set"
  "X11 chosen by hand, with no X server|env -u WAYLAND_DISPLAY DISPLAY=:987 QT_QPA_PLATFORM=xcb|\":987\" cannot be opened"
  "X11 chosen by option, with no display|env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM $game -platform xcb|DISPLAY is not set"
  "both chosen by hand, neither there|env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=wayland;xcb|DISPLAY is not set"
)
for c in "${cases[@]}"; do
  IFS='|' read -r name environment named <<<"$c"
  # the option's cases name the game themselves
  case $environment in *" $game "*) $environment >"$tmp/out" 2>"$tmp/err" ;; *) $environment "$game" >"$tmp/out" 2>"$tmp/err" ;; esac
  rc=$?
  check "$name: exit status 1 (got $rc)" '[ "$rc" -eq 1 ]'
  check "$name: one line on standard error, naming what was tried" \
    '[ "$(wc -l <"$tmp/err")" -eq 1 ] && grep -qF -- "$named" "$tmp/err" && grep -q "X11 or Wayland" "$tmp/err"'
  check "$name: no advice to reinstall" '! grep -q -i reinstall "$tmp/err"'
done

# A name Qt has no platform of: one line naming it and those Qt has.
env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=nosuch "$game" >"$tmp/out" 2>"$tmp/err"
rc=$?
check "a platform Qt lacks: exit status 1 (got $rc)" '[ "$rc" -eq 1 ]'
check "a platform Qt lacks: one line naming it and the platforms Qt has" \
  '[ "$(wc -l <"$tmp/err")" -eq 1 ] && grep -qF "Qt has no platform \"nosuch\"; it has " "$tmp/err" && grep -q "offscreen" "$tmp/err" && grep -q "xcb" "$tmp/err"'

# A platform chosen by hand: the offscreen one runs without any display and
# ends cleanly on SIGTERM, whether chosen by variable or by option. The game
# catches SIGTERM from the start (the bit for signal 15 in the SigCgt mask of
# /proc/PID/status) and then goes on to show its window; a game that had
# failed instead would be gone. The process must be the game by then: the
# shell's child, before it runs env, still has the shell's own handler for
# SIGTERM (seen once: the child killed by the signal before the game ran).
game_exe=$(readlink -f "$game")
catches_term() {
  local mask
  [ "$(readlink "/proc/$1/exe" 2>/dev/null)" = "$game_exe" ] &&
    mask=$(awk '/^SigCgt:/ {print $2}' "/proc/$1/status" 2>/dev/null) && [ -n "$mask" ] && (( 0x$mask & (1 << 14) ))
}
for how in "env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen $game" \
           "env -u DISPLAY -u WAYLAND_DISPLAY $game -platform offscreen"; do
  $how >/dev/null 2>"$tmp/err" &
  pid=$!
  running=0
  for _ in $(seq 200); do
    if catches_term "$pid"; then running=1; break; fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  kill -TERM "$pid" 2>/dev/null
  wait "$pid"; rc=$?
  check "chosen by hand ($how): runs, and SIGTERM ends it with status 0 (got $rc)" '[ "$running" -eq 1 ] && [ "$rc" -eq 0 ]'
done

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
