#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# ZELVIK.exe as Windows reads it before it runs it: a Windows program (the GUI
# subsystem), the game's icon at every size from 16 to 256 px, its version,
# and its manifest.
#   windows_resources_check.sh ZELVIK.exe VERSION
set -uo pipefail
exe=$1 version=$2
status=0
check() {
  if [ "$1" = 0 ]; then echo "PASS: $2"; else echo "FAIL: $2"; status=1; fi
}
for tool in wrestool x86_64-w64-mingw32-objdump; do
  command -v $tool >/dev/null || { echo "FAIL: $tool is installed (scripts/install-deps --windows installs it)"; exit 1; }
done
headers=$(x86_64-w64-mingw32-objdump -p "$exe")
grep -q 'Subsystem.*(Windows GUI)' <<<"$headers"
check $? "the GUI subsystem: no console window opens with it"

icons=$(wrestool -l "$exe")
grep -q -- "--type=14 --name='IDI_ICON1'" <<<"$icons"
check $? "the icon group IDI_ICON1, which Explorer shows and Qt gives the window class"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
wrestool -x --type=14 --name=IDI_ICON1 -o "$tmp/game.ico" "$exe" 2>/dev/null
wrestool -x --type=3 -o "$tmp/" "$exe" 2>/dev/null
sizes=$(icotool -l "$tmp/game.ico" 2>/dev/null | sed -n 's/.*--width=\([0-9]*\).*/\1/p' | sort -n | tr '\n' ' ')
[ "$sizes" = "16 20 24 32 40 48 64 256 " ]
check $? "the icon at 16, 20, 24, 32, 40, 48, 64 and 256 px ($sizes)"

# its strings are UTF-16
text=$(wrestool -x --raw --type=16 "$exe" | iconv -c -f UTF-16LE -t UTF-8 | tr -d '\0')
for field in "FileVersion=$version" "ProductVersion=$version" "ProductName=ZELVIK" "FileDescription=ZELVIK" \
  "LegalCopyright=© 2026 The ZELVIK developers"; do
  grep -q -- "${field%%=*}${field#*=}" <<<"$text"
  check $? "the version resource has $field"
done

manifest=$(wrestool -x --raw --type=24 --name=1 "$exe")
for want in '<dpiAwareness[^>]*>PerMonitorV2<' '<activeCodePage[^>]*>UTF-8<' 'Microsoft.Windows.Common-Controls" version="6.0.0.0"' \
  'supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"' 'requestedExecutionLevel level="asInvoker"'; do
  grep -q -- "$want" <<<"$manifest"
  check $? "the manifest has $want"
done
exit $status
