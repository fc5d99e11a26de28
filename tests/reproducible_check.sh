#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Debian package is reproducible: the game built again from the same
# sources in another folder, later, packs into the same file byte for byte
# as the package of this build, made with the build's own generator (Make and
# Ninja lay the program out differently).
#   reproducible_check.sh BUILD-DIR SOURCE-DIR BUILD-TYPE GENERATOR
set -euo pipefail
build=$1 source=$2 type=$3 generator=$4
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
(cd "$build" && cpack -G DEB -B "$tmp/first" >/dev/null)
sleep 1
cmake -G "$generator" -S "$source" -B "$tmp/again" -DBUILD_TESTING=OFF -DCMAKE_BUILD_TYPE="$type" >/dev/null
cmake --build "$tmp/again" -j "$(nproc)" --target ZELVIK docs >/dev/null
(cd "$tmp/again" && cpack -G DEB -B "$tmp/second" >/dev/null)
first=$(ls "$tmp"/first/zelvik_*.deb) second=$(ls "$tmp"/second/zelvik_*.deb)
if cmp "$first" "$second"; then
  echo "PASS: two builds in two folders give the same package: $(sha256sum <"$first" | cut -c1-16)"
else
  echo "FAIL: two builds in two folders give different packages"
  exit 1
fi
