#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A Wine of the tests' own: a private prefix (never ~/.wine) with no Mono or
# Gecko prompts, on an Xvfb of its own, and Windows programs run in it.
#   wine_prefix.sh create DIR        makes the prefix (wineboot) and starts
#                                    the Xvfb, both in DIR
#   wine_prefix.sh remove DIR        stops the prefix's wineserver and the
#                                    Xvfb (by its PID) and removes DIR
#   wine_prefix.sh run DIR QTBIN PROGRAM [ARGS...]
#                                    runs a Windows program there, Qt's DLLs
#                                    from QTBIN and MinGW-w64's runtime found;
#                                    with QTBIN -, only what lies beside it
#   wine_prefix.sh play DIR QTBIN PROGRAM [ARGS...]
#                                    the same, ending with the exit status
#                                    Windows gave the program (below)
#   wine_prefix.sh snapshot DIR OUT  writes what the prefix holds (files,
#                                    registry) to OUT, once it is idle
#   wine_prefix.sh end-session DIR   ends the prefix's Windows session, as a
#                                    log-off does
# Wine sees none of the machine's fonts (an empty fontconfig configuration),
# only its own, as a Windows has only its own: the face the game draws with
# is the one it ships. The programs run on Qt's Windows platform, as a
# player's game does: Qt's
# offscreen platform on Windows finds no fonts (it looks for font files
# beside Qt, not for Windows' own fonts).
set -uo pipefail
what=$1 dir=$2
shift 2
# Wine says nothing of what it does, unless a test asks (ZELVIK_WINEDEBUG).
export WINEPREFIX=$dir/prefix WINEDEBUG=${ZELVIK_WINEDEBUG:--all} WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
# Wine passes no QT_* variable on to its programs; Qt reads these instead.
export WINEQT_FORCE_STDERR_LOGGING=1
# A program that asks for Windows' own faces (Tahoma, Segoe UI, Microsoft
# Sans Serif), which every Windows has and Wine's own fonts do not all
# stand in for, is given the machine's (ZELVIK_WINE_MACHINE_FONTS=1): with
# Wine's alone, Wine 8 crashes in its font code on the installer's pages.
[ "${ZELVIK_WINE_MACHINE_FONTS:-}" = 1 ] || export FONTCONFIG_FILE=$dir/fonts.conf
unset DISPLAY WAYLAND_DISPLAY
for program in wine wineserver wineboot Xvfb; do
  command -v "$program" >/dev/null || { echo "FAIL: $program is installed (scripts/install-deps --windows installs it)"; exit 1; }
done
# Wine's own server answers for its prefix alone; -k ends it and every
# program still running in that prefix.
stop() { wineserver -k 2>/dev/null; wineserver -w 2>/dev/null; true; }
stop_xvfb() {
  local pid
  pid=$(cat "$dir/xvfb.pid" 2>/dev/null) || return 0
  kill "$pid" 2>/dev/null
  for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -9 "$pid" 2>/dev/null
  true
}

case $what in
  create)
    stop_xvfb
    rm -rf "$dir"
    mkdir -p "$dir"
    echo '<?xml version="1.0"?><fontconfig></fontconfig>' >"$FONTCONFIG_FILE"
    # Xvfb on a free display, which it names itself; its output kept away
    # from ctest, which would otherwise wait for it to end.
    Xvfb -displayfd 3 -screen 0 "${ZELVIK_WINE_SCREEN:-1280x1024x24}" -nolisten tcp 3>"$dir/display" </dev/null >"$dir/xvfb.log" 2>&1 &
    echo $! >"$dir/xvfb.pid"
    for _ in $(seq 300); do [ -s "$dir/display" ] && break; sleep 0.1; done
    [ -s "$dir/display" ] || { echo "FAIL: Xvfb starts"; cat "$dir/xvfb.log"; exit 1; }
    # Wine keeps its files under HOME and XDG folders too: private ones.
    wineboot --init >"$dir/wineboot.log" 2>&1
    # Qt's dialog font, MS Shell Dlg, is Tahoma, which a fresh prefix does
    # not have: fonts-wine's Tahoma registered as on a Windows.
    fonts='HKLM\Software\Microsoft\Windows NT\CurrentVersion\Fonts'
    for f in "Tahoma (TrueType)|tahoma.ttf" "Tahoma Bold (TrueType)|tahomabd.ttf" "Marlett (TrueType)|marlett.ttf"; do
      wine reg add "$fonts" /v "${f%%|*}" /t REG_SZ /d "${f#*|}" /f >>"$dir/wineboot.log" 2>&1
    done
    # With no window manager, Wine waits about 2 s for one at every hide;
    # its own frames (as Windows draws them) need none.
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >>"$dir/wineboot.log" 2>&1
    # A program that crashes ends at once, its exit status the crash's
    # (5 for an access violation), as on a Windows without a debugger: no
    # debugger is started. Wine's own (winedbg) would show a crash dialog on
    # an Xvfb that no one sees and wait for it to be answered, and once, on a
    # loaded machine, a crash's debugger crashed in turn, again and again,
    # each debugger starting the next, until the X server took no more
    # clients and the suite hung until its time ran out.
    wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /t REG_SZ /d '' /f \
      >>"$dir/wineboot.log" 2>&1
    stop
    [ -f "$WINEPREFIX/system.reg" ] || { echo "FAIL: wineboot made the prefix in $WINEPREFIX"; cat "$dir/wineboot.log"; exit 1; }
    ;;
  remove)
    stop
    stop_xvfb
    rm -rf "$dir"
    ;;
  snapshot)
    # every file of the prefix with its checksum, and every registry key
    # and value, once its server has ended (it writes the registry out
    # then); without the times Wine keeps of each key's last change
    out=$1
    wineserver -w 2>/dev/null
    stop
    (
      cd "$WINEPREFIX" || exit 1
      find . -path ./dosdevices -prune -o \( -type f -o -type d \) ! -name '*.reg' -printf '%y %p\n' | LC_ALL=C sort
      find . -path ./dosdevices -prune -o -type f ! -name '*.reg' -print0 | LC_ALL=C sort -z | xargs -0 -r sha256sum
      # each value on one line with its key
      for reg in system.reg user.reg userdef.reg; do
        awk -v reg="$reg" '/^\[/ { key = $0; sub(/\] [0-9]+$/, "]", key); print reg ": " key; next }
          /^#time=/ || /^$/ || /^WINE REGISTRY/ || /^;;/ || /^#arch=/ { next }
          { print reg ": " key " " $0 }' "$reg"
      done
    ) >"$out"
    ;;
  end-session)
    DISPLAY=:$(cat "$dir/display") wineboot --end-session
    ;;
  run | play)
    qtbin=$1
    shift
    winepath=""
    if [ "$qtbin" != - ]; then
      runtime=()
      for dll in libstdc++-6.dll libwinpthread-1.dll; do
        runtime+=("$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=$dll)")")
      done
      winepath=$(printf 'Z:%s;' "$qtbin" "${runtime[@]}" | tr / '\\')
    fi
    # Qt's variables as the test sets them, under the names Wine passes on
    for v in $(compgen -e | grep '^QT_'); do
      export "WINE$v=${!v}"
    done
    display=$(cat "$dir/display") || { echo "FAIL: the prefix's Xvfb named its display"; exit 1; }
    echo "wine_prefix.sh: $(wine --version) runs $* on display :$display" >&2
    [ "$what" = run ] && DISPLAY=:$display WINEPATH=$winepath exec wine "$@"
    # The exit status Windows gave the program, as a Windows script or
    # launcher reads it. The status of the wine process that ran it can be
    # Wine's own instead: once a process's last Windows thread has ended,
    # wineserver kills its Unix side with SIGKILL if that has not ended about
    # a second later, as on a loaded machine, and the status Windows recorded
    # is lost. Here cmd.exe runs the program from a script of its own,
    # waits for it (a script waits for a program with windows too) and
    # writes down the status Windows gives it, in a file outside the prefix.
    # (A test runs cmd once before it reads what the prefix holds: what cmd
    # keeps there is then there already.)
    script=$(mktemp --suffix=.bat "$dir/play-XXXXXX") || exit 1
    status=${script%.bat}.status
    program=$1
    shift
    # a program named by its Unix path, by the drive Wine maps to /
    windows() { case $1 in /*) local p=Z:$1; printf '%s' "${p//\//\\}" ;; *) printf '%s' "$1" ;; esac; }
    {
      printf '@"%s"' "$(windows "$program")"
      for a in "$@"; do printf ' "%s"' "$a"; done
      # (a space before the >: cmd takes a digit just before it for a handle)
      printf '\r\n@echo %%errorlevel%% >"%s"\r\n' "$(windows "$status")"
    } >"$script"
    # (WINEPATH only where it names a folder: cmd.exe finds no program by
    # its name under an empty one)
    [ -n "$winepath" ] && export WINEPATH=$winepath
    DISPLAY=:$display wine cmd /c "$(windows "$script")"
    ran=$?
    # (none where cmd.exe wrote none)
    code=
    [ -f "$status" ] && read -r code <"$status"
    code=${code//[$' \r']/}
    rm -f "$script" "$status"
    # (a status Windows gave that is no number, or is a multiple of 256, as
    # a failure: an exit status keeps only its lowest 8 bits)
    case $code in
      '') echo "wine_prefix.sh: cmd.exe wrote no exit status for $program (wine ended with $ran)" >&2; exit 125 ;;
      0) exit 0 ;;
      *[!0-9-]*) exit 1 ;;
      *) [ $((code & 255)) -ne 0 ] && exit $((code & 255)); exit 1 ;;
    esac
    ;;
esac
