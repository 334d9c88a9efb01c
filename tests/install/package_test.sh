#!/usr/bin/env bash
# The Debian packages from CPack: mapdb holds the programs, compressed man pages, completions
# and the licence, without GDAL; mapdb-gdal holds the plugin in the folder GDAL itself searches,
# depending on mapdb and on libgdal. Neither has maintainer scripts, the binaries are stripped
# and hardened, lintian (where installed) finds no error or warning (nor the pedantic note of
# an unneeded section), mapdb carries the README, and unpacked into a scratch root the
# programs and the plugin work from there.
#
# package_test.sh BUILD_DIR SOURCE_DIR [GDAL_LIBRARY]
# With MAPDB_PACKAGE_INSTALL=1 (as root) the packages are also installed for real, GDAL's
# tools must find the driver without GDAL_DRIVER_PATH, and a purge must leave nothing.
# No pipefail: grep -q ends a pipe early, and the writer's broken pipe is no failure here.
set -eu
build_dir=$1
source_dir=$2
gdal_library=${3:-}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() {
  echo "$*"
  exit 1
}

(cd "$build_dir" && cpack -G DEB -B "$scratch/out" >"$scratch/cpack.log" 2>&1) ||
  { cat "$scratch/cpack.log"; exit 1; }
deb=$(ls "$scratch"/out/mapdb_*.deb)

# contains DEB PATH...: the package holds every PATH.
contains() {
  local package=$1 contents
  shift
  contents=$(dpkg-deb --contents "$package" | awk '{print $NF}')
  for path in "$@"; do
    grep -qx "./$path" <<<"$contents" || fail "$(basename "$package") lacks /$path"
  done
}

# depends_installed DEB: every dependency but mapdb itself is a package this machine has.
depends_installed() {
  local dependency
  for dependency in $(dpkg-deb -f "$1" Depends | tr ',' '\n' | sed 's/(.*//; s/|.*//'); do
    [ "$dependency" = mapdb ] && continue
    dpkg-query -W -f='${Status}' "$dependency" 2>/dev/null | grep -q "install ok installed" ||
      fail "dependency $dependency of $(basename "$1") is not installed here"
  done
}

# no_maintainer_scripts DEB: the control part holds the control file and the checksums only.
no_maintainer_scripts() {
  local members
  members=$(dpkg-deb --ctrl-tarfile "$1" | tar -t | sed 's|^\./||' | grep -v '^$' | sort | tr '\n' ' ')
  [ "$members" = "control md5sums " ] || fail "$(basename "$1") has control members: $members"
}

programs=(geomapdb xymapdb mapdbdump mapdbpoints)
paths=(usr/share/man/man5/mapdb.5.gz usr/share/doc/mapdb/copyright
  usr/share/doc/mapdb/changelog.Debian.gz usr/share/doc/mapdb/README.md)
for program in "${programs[@]}"; do
  paths+=("usr/bin/$program" "usr/share/man/man1/$program.1.gz"
    "usr/share/bash-completion/completions/$program")
done
contains "$deb" "${paths[@]}"
[ "$(dpkg-deb -f "$deb" Package)" = mapdb ] || fail "package name"
depends=$(dpkg-deb -f "$deb" Depends)
grep -q libncursesw <<<"$depends" || fail "no ncursesw in Depends: $depends"
grep -qi gdal <<<"$depends" && fail "mapdb depends on GDAL: $depends"
[ "$(dpkg-deb -f "$deb" Recommends)" = bash-completion ] ||
  fail "mapdb does not recommend bash-completion, which loads its completions"
depends_installed "$deb"
no_maintainer_scripts "$deb"
version=$(dpkg-deb -f "$deb" Version)

root="$scratch/root"
dpkg -x "$deb" "$root"

# The licence: the copyright file is machine-readable and holds the whole LICENSE.
copyright="$root/usr/share/doc/mapdb/copyright"
head -n 1 "$copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' ||
  fail "the copyright file is not DEP-5"
grep -qx 'License: MIT' "$copyright" || fail "the copyright file does not name MIT"
licence_text=$(awk 'seen == 2; /^License: MIT$/ { seen++ }' "$copyright" | sed 's/^ //; s/^\.$//')
[ "$licence_text" = "$(cat "$source_dir/LICENSE")" ] || fail "the copyright file does not hold LICENSE"
zcat "$root/usr/share/doc/mapdb/changelog.Debian.gz" | head -n 1 | grep -q "^mapdb ($version) " ||
  fail "the changelog does not begin with version $version"

# Stripped and hardened: no symbol table and no compiler's note, relocations read-only and bound
# at start, the checked string functions.
for binary in "$root"/usr/bin/*; do
  readelf -S "$binary" | grep -q '\.symtab' && fail "$binary is not stripped"
  readelf -S "$binary" | grep -q '\.comment' && fail "$binary has a .comment section"
  readelf -d "$binary" | grep -q 'BIND_NOW' || fail "$binary is not linked with -z now"
  readelf -l "$binary" | grep -q 'GNU_RELRO' || fail "$binary is not linked with -z relro"
done
checked=$(readelf -W --dyn-syms "$root/usr/bin/mapdbdump" | grep -v __stack_chk | grep '_chk@' || true)
[ -n "$checked" ] ||
  fail "mapdbdump calls no checked function: built without _FORTIFY_SOURCE"

for program in "${programs[@]}"; do
  "$root/usr/bin/$program" --version | sed -n 2p | grep -q 'MIT License' ||
    fail "$program --version does not name the licence"
done

# A planar data base built and read back with the unpacked programs.
work="$scratch/work"
mkdir "$work"
cd "$work"
printf '7,1.5,-2.25\r\n8,100.5,200.25\r\n' >pts.txt
"$root/usr/bin/mapdbpoints" --xy pts.txt >/dev/null
printf 'XY\nPLAN\n1\n100,50\npts.txt\n3\nN\n' | "$root/usr/bin/xymapdb" >/dev/null
"$root/usr/bin/mapdbdump" --check XY >/dev/null
[ "$(stat -c %s XY.NDX)" = 60 ] || fail "XY.NDX is not 60 bytes"

packages=("$deb")
if [ -n "$gdal_library" ]; then
  gdal_deb=$(ls "$scratch"/out/mapdb-gdal_*.deb)
  packages+=("$gdal_deb")
  # The folder GDAL itself searches: the one compiled into the library, beside it otherwise.
  plugin_dir=$(strings -a "$(readlink -f "$gdal_library")" | grep -m 1 '^/.*/gdalplugins$' ||
    echo "$(dirname "$(readlink -f "$gdal_library")")/gdalplugins")
  contains "$gdal_deb" "${plugin_dir#/}/ogr_MapDB.so" usr/share/doc/mapdb-gdal/copyright \
    usr/share/doc/mapdb-gdal/changelog.Debian.gz
  # The driver's page goes with it, compressed, where its help topic man:mapdb_gdal(7) leads.
  if [ -f "$source_dir/man/mapdb_gdal.7" ]; then
    contains "$gdal_deb" usr/share/man/man7/mapdb_gdal.7.gz
  fi
  gdal_depends=$(dpkg-deb -f "$gdal_deb" Depends)
  grep -q "mapdb (= $version)" <<<"$gdal_depends" || fail "mapdb-gdal: Depends $gdal_depends"
  grep -q 'libgdal' <<<"$gdal_depends" || fail "mapdb-gdal does not depend on libgdal"
  depends_installed "$gdal_deb"
  no_maintainer_scripts "$gdal_deb"
  dpkg -x "$gdal_deb" "$root"
  plugin="$root$plugin_dir/ogr_MapDB.so"
  readelf -S "$plugin" | grep -q '\.symtab' && fail "the plugin is not stripped"
  readelf -S "$plugin" | grep -q '\.comment' && fail "the plugin has a .comment section"
  readelf -d "$plugin" | grep -q 'BIND_NOW' || fail "the plugin is not linked with -z now"
  if command -v ogrinfo >/dev/null; then
    GDAL_DRIVER_PATH="$root$plugin_dir" ogrinfo -so XY.NDX points | grep -q 'Feature Count: 2' ||
      fail "ogrinfo does not read XY.NDX through the unpacked plugin"
  fi
fi

if command -v lintian >/dev/null; then
  report=$(lintian --pedantic --tag-display-limit 0 "${packages[@]}" 2>&1 |
    grep -E '^[EW]: |binary-has-unneeded-section' || true)
  [ -z "$report" ] || fail "lintian:"$'\n'"$report"
fi

if [ "${MAPDB_PACKAGE_INSTALL:-0}" = 1 ]; then
  dpkg-query -W mapdb >/dev/null 2>&1 && fail "mapdb is installed already: not touching it"
  listing() { find /usr /etc /var/lib/dpkg/info -xdev 2>/dev/null | grep -v '^/var/lib/dpkg/info/man-db' | sort; }
  listing >"$scratch/before"
  dpkg -i "${packages[@]}" >/dev/null
  status=0
  if [ -n "$gdal_library" ]; then
    env -u GDAL_DRIVER_PATH ogrinfo --formats | grep -q '^ *MapDB -vector-' ||
      { echo "installed, ogrinfo --formats has no MapDB"; status=1; }
  fi
  man -w geomapdb >/dev/null || { echo "installed, man finds no geomapdb"; status=1; }
  dpkg -P mapdb-gdal mapdb >/dev/null 2>&1 || dpkg -P mapdb >/dev/null
  listing >"$scratch/after"
  left=$(diff "$scratch/before" "$scratch/after" || true)
  [ -z "$left" ] || { echo "dpkg -P leaves:"$'\n'"$left"; status=1; }
  [ -z "$(dpkg-query -W -f='${Status}\n' 'mapdb*' 2>/dev/null)" ] ||
    { echo "dpkg knows mapdb after the purge"; status=1; }
  exit $status
fi
