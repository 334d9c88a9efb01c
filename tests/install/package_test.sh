#!/usr/bin/env bash
# The Debian package from CPack: it holds the programs, man pages and completions at their
# places, its dependencies are packages this machine has, and unpacked into a scratch root
# its programs run from there.
set -euo pipefail
build_dir=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

(cd "$build_dir" && cpack -G DEB -B "$scratch/out" >"$scratch/cpack.log" 2>&1) ||
  { cat "$scratch/cpack.log"; exit 1; }
deb=$(ls "$scratch"/out/*.deb)

contents=$(dpkg-deb --contents "$deb" | awk '{print $NF}')
for path in usr/bin/geomapdb usr/bin/xymapdb usr/bin/mapdbdump usr/bin/mapdbpoints \
  usr/share/man/man1/geomapdb.1 usr/share/man/man1/xymapdb.1 usr/share/man/man1/mapdbdump.1 \
  usr/share/man/man1/mapdbpoints.1 usr/share/man/man5/mapdb.5 \
  usr/share/bash-completion/completions/mapdbdump \
  usr/share/bash-completion/completions/mapdbpoints; do
  grep -qx "./$path" <<<"$contents" || { echo "the package lacks /$path"; exit 1; }
done

[ "$(dpkg-deb -f "$deb" Package)" = mapdb ] || { echo "package name"; exit 1; }
depends=$(dpkg-deb -f "$deb" Depends)
grep -q libncursesw <<<"$depends" || { echo "no ncursesw in Depends: $depends"; exit 1; }
for dependency in $(tr ',' '\n' <<<"$depends" | sed 's/(.*//; s/|.*//'); do
  dpkg-query -W -f='${Status}' "$dependency" 2>/dev/null | grep -q "install ok installed" ||
    { echo "dependency $dependency is not installed here"; exit 1; }
done

root="$scratch/root"
dpkg -x "$deb" "$root"
"$root/usr/bin/mapdbpoints" --version | grep -q '^mapdbpoints (mapdb) [0-9]'
"$root/usr/bin/geomapdb" --version | grep -q '^geomapdb (mapdb) [0-9]'
"$root/usr/bin/mapdbdump" --help | grep -q 'mapdbdump'

# A planar data base built and read back with the installed programs.
work="$scratch/work"
mkdir "$work"
cd "$work"
printf '7,1.5,-2.25\r\n8,100.5,200.25\r\n' >pts.txt
"$root/usr/bin/mapdbpoints" --xy pts.txt >/dev/null
printf 'XY\nPLAN\n1\n100,50\npts.txt\n3\nN\n' | "$root/usr/bin/xymapdb" >/dev/null
"$root/usr/bin/mapdbdump" --check XY >/dev/null
[ "$(stat -c %s XY.NDX)" = 60 ] || { echo "XY.NDX is not 60 bytes"; exit 1; }
