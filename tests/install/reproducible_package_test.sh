#!/usr/bin/env bash
# The Debian packages are reproducible: two copies of the sources in folders of different
# names and depths, each configured, built and packed with no SOURCE_DATE_EPOCH or packager
# settings in the environment, give the same bytes in every package.
#
# reproducible_package_test.sh SOURCE_DIR
# Builds twice (the programs and, where GDAL was found, the plugin: no tests, no benchmarks)
# with JOBS parallel jobs (default 2).
set -euo pipefail
source_dir=$(cd "$1" && pwd)
jobs=${JOBS:-2}
for tool in dpkg-deb cpack; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool not found: the packages' reproducibility is not checked"
    exit 0
  fi
done
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# existing: the NUL-separated paths on standard input that are there (not deleted).
existing() {
  local path
  while IFS= read -r -d '' path; do
    if [ -e "$path" ] || [ -L "$path" ]; then printf '%s\0' "$path"; fi
  done
}

# copy_sources TARGET: the files git keeps or would keep, or all but the build folders.
copy_sources() {
  mkdir -p "$1"
  if git -C "$source_dir" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    (cd "$source_dir" && git ls-files -z --cached --others --exclude-standard | existing |
      xargs -0 cp -P --parents -t "$1")
  else
    (cd "$source_dir" && tar -c --exclude='./build*' .) | tar -x -C "$1"
  fi
}

generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
# build_packages FOLDER: the packages of that copy, in FOLDER/build/out.
build_packages() {
  local copy=$1
  (
    cd "$copy"
    env -u SOURCE_DATE_EPOCH -u DEBEMAIL -u DEBFULLNAME \
      cmake -S . -B build "${generator[@]}" -DCMAKE_BUILD_TYPE=Release -DMAPDB_TESTS=OFF \
      -DMAPDB_BENCH=OFF >build.log 2>&1 &&
      env -u SOURCE_DATE_EPOCH cmake --build build -j "$jobs" >>build.log 2>&1 &&
      cd build && env -u SOURCE_DATE_EPOCH cpack -G DEB -B "$copy/build/out" >>../build.log 2>&1
  ) || { tail -n 30 "$copy/build.log"; exit 1; }
}

first=$scratch/one/mapdb
second=$scratch/a-second/deeper/folder/mapdb-copy
copy_sources "$first"
copy_sources "$second"
build_packages "$first"
# A second apart at the least, so that a build time that slipped in would show.
sleep 1
build_packages "$second"

status=0
count=0
for deb in "$first"/build/out/*.deb; do
  name=$(basename "$deb")
  other=$second/build/out/$name
  count=$((count + 1))
  if [ ! -f "$other" ]; then
    echo "$name: made from the first folder only"
    status=1
  elif ! cmp -s "$deb" "$other"; then
    echo "$name differs between the two folders; the files that differ:"
    mkdir -p "$scratch/x1/$name" "$scratch/x2/$name"
    dpkg-deb -R "$deb" "$scratch/x1/$name"
    dpkg-deb -R "$other" "$scratch/x2/$name"
    diff -rq "$scratch/x1/$name" "$scratch/x2/$name" || true
    status=1
  fi
done
[ "$count" -gt 0 ] || { echo "no package was made"; exit 1; }
[ "$status" = 0 ] && echo "$count packages, the same bytes from both folders"
exit $status
