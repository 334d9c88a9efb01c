#!/usr/bin/env bash
# Every man page formats without a single warning: groff with all warnings on, and mandoc's
# checker down to its style hints (lines over 80 bytes among them) where it is installed.
set -euo pipefail
source_dir=$1
status=0
for page in "$source_dir"/man/*.[1-9]; do
  out=$(groff -t -man -ww -z "$page" 2>&1)
  if [ -n "$out" ]; then
    echo "groff: $page:"$'\n'"$out"
    status=1
  fi
  if command -v mandoc >/dev/null; then
    out=$(mandoc -T lint -W style "$page" 2>&1 || true)
    if [ -n "$out" ]; then
      echo "mandoc: $out"
      status=1
    fi
  fi
done
# Every installed program has its page, and every page names a real section.
for program in geomapdb xymapdb mapdbdump mapdbpoints; do
  [ -f "$source_dir/man/$program.1" ] || { echo "no man page for $program"; status=1; }
done
[ -f "$source_dir/man/mapdb.5" ] || { echo "no mapdb(5)"; status=1; }
exit $status
