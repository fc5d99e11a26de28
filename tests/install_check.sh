#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the game into a temporary prefix and checks that exactly the
# expected files land there, that the desktop entry, the metainfo and the
# manual page are valid, that the Debian package holds the same files, and
# that Debian's own checker, lintian, finds no error and no warning in it.
set -euo pipefail
build=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
passes=0 failures=0
check() { if "$@"; then echo "PASS: $*"; passes=$((passes + 1)); else echo "FAIL: $*"; failures=$((failures + 1)); fi; }

id=org.zelvik.Zelvik
expected=(
  games/ZELVIK
  share/applications/$id.desktop
  share/metainfo/$id.metainfo.xml
  share/icons/hicolor/scalable/apps/$id.svg
  share/man/man6/ZELVIK.6.gz
  share/doc/zelvik/copyright
  share/doc/zelvik/changelog.gz
)
for size in 16 24 32 48 64 128 256; do expected+=("share/icons/hicolor/${size}x${size}/apps/$id.png"); done

cmake --install "$build" --prefix "$tmp/prefix" >/dev/null
(cd "$tmp/prefix" && find . -type f | sed 's|^\./||' | sort) > "$tmp/installed"
printf '%s\n' "${expected[@]}" | sort > "$tmp/expected"
check diff -u "$tmp/expected" "$tmp/installed"

check desktop-file-validate "$tmp/prefix/share/applications/$id.desktop"
check appstreamcli validate --no-net "$tmp/prefix/share/metainfo/$id.metainfo.xml"
manual_warnings() { [ -z "$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$1" 2>&1 >/dev/null)" ]; }
check manual_warnings "$tmp/prefix/share/man/man6/ZELVIK.6.gz"

(cd "$build" && cpack -G DEB -B "$tmp/deb" >/dev/null)
deb=$(ls "$tmp"/deb/zelvik_*.deb)
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./usr/||' | sort > "$tmp/packaged"
check diff -u "$tmp/expected" "$tmp/packaged"
check test "$(dpkg-deb -f "$deb" Section)" = games
depends=$(dpkg-deb -f "$deb" Depends)
check grep -q fonts-liberation <<<"$depends"
check grep -q libqt6widgets6 <<<"$depends"
check test "$(dpkg-deb -f "$deb" Recommends)" = qt6-wayland

# The desktop entry starts the program that the package puts on the PATH.
check grep -qx 'Exec=ZELVIK' "$tmp/prefix/share/applications/$id.desktop"
command -v lintian >/dev/null || { echo "FAIL: lintian is not installed (scripts/install-deps installs it)"; exit 1; }
lintian_clean() { lintian --fail-on error,warning "$deb" | tee "$tmp/lintian" && ! grep -q '^[EW]:' "$tmp/lintian"; }
check lintian_clean
echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
