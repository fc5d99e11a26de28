#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# What a build ships is reproducible: the game built again from a copy of
# the same sources, in other folders, later, gives the same files byte for
# byte as this build, and the same folder (BUILD-DIR/ZELVIK). The time in
# them is the commit's either way (SOURCE_DATE_EPOCH, which the copy, having
# no history, is given). The copy is configured as this build was (its
# generator, toolchain and build type) and builds only TARGET.
#   rebuild_check.sh BUILD-DIR SOURCE-DIR TARGET FILE...
set -euo pipefail
build=$1 source=$2 target=$3
shift 3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
read_cache() { sed -n "s/^$1:[A-Z]*=//p" "${2:-$build}/CMakeCache.txt"; }
settings=(-G "$(read_cache CMAKE_GENERATOR)" -DBUILD_TESTING=OFF)
for name in CMAKE_TOOLCHAIN_FILE CMAKE_BUILD_TYPE QT_SKIP_AUTO_PLUGIN_INCLUSION; do
  value=$(read_cache $name)
  [ -z "$value" ] || settings+=("-D$name=$value")
done
SOURCE_DATE_EPOCH=$(git -C "$source" log -1 --format=%ct)
export SOURCE_DATE_EPOCH
mkdir "$tmp/source"
(cd "$source" && git ls-files -co --exclude-standard -z | xargs -0 cp --parents -t "$tmp/source")
sleep 1
# A page with its program for browsers with JSPI, a build of its own: that
# too is built again from the copy, with its own Qt.
jspi=$(read_cache ZELVIK_WEB_JSPI_BUILD)
if [ -n "$jspi" ]; then
  toolchain=$(read_cache CMAKE_TOOLCHAIN_FILE "$jspi")
  cmake -S "$tmp/source" -B "$tmp/again/jspi" "${settings[@]/#-DCMAKE_TOOLCHAIN_FILE=*/-DCMAKE_TOOLCHAIN_FILE=$toolchain}" \
    -DZELVIK_WEB_JSPI=ON >"$tmp/log" 2>&1 &&
    cmake --build "$tmp/again/jspi" -j "$(nproc)" --target ZELVIK >>"$tmp/log" 2>&1 ||
    { tail -n 30 "$tmp/log"; echo "FAIL: the copy's program for browsers with JSPI builds"; exit 1; }
  settings+=("-DZELVIK_WEB_JSPI_BUILD=$tmp/again/jspi")
fi
cmake -S "$tmp/source" -B "$tmp/again" "${settings[@]}" >>"$tmp/log" 2>&1 ||
  { cat "$tmp/log"; echo "FAIL: the copy configures"; exit 1; }
cmake --build "$tmp/again" -j "$(nproc)" --target "$target" >>"$tmp/log" 2>&1 ||
  { tail -n 30 "$tmp/log"; echo "FAIL: the copy builds"; exit 1; }
status=0
for file in "$@"; do
  if cmp "$build/$file" "$tmp/again/$file"; then
    echo "PASS: two builds in two folders give the same $file: $(sha256sum <"$build/$file" | cut -c1-16)"
  else
    echo "FAIL: two builds in two folders give different $file"
    status=1
  fi
done
if diff -r "$build/ZELVIK" "$tmp/again/ZELVIK" >/dev/null; then
  echo "PASS: and the same folder, file for file"
else
  echo "FAIL: the two folders differ: $(diff -rq "$build/ZELVIK" "$tmp/again/ZELVIK" | head -n 5)"
  status=1
fi
exit $status
