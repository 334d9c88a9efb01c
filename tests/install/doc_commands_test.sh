#!/usr/bin/env bash
# What the README and the man pages show runs as written: in a fresh copy of the sources, as a
# newcomer pastes it into one shell, every ```sh block of the README in turn (its scripts/run
# builds the copy); a ```text block right after one is exactly what it writes, standard error
# included. Then the example blocks (.nf to .fi under EXAMPLES) of each man page as man shows
# them: a block whose first line starts with "$ " is a transcript (each "$ " line is run, and
# what follows it up to the next one is exactly its output), any other is run as it stands.
#
# A block that cannot run here is marked just before it, "<!-- test: skip, REASON -->" in the
# README and ".\" test: skip, REASON" in a page, and named when it is skipped; so is a block
# that uses GDAL's tools where they or the driver are missing. The builders' pages run in a
# folder of their own; every other page in a copy of it, beside the files of the user's that
# its examples name (made below).
#
# doc_commands_test.sh SOURCE_DIR   (JOBS sets the parallel jobs of its builds, default 2)
set -euo pipefail
source_dir=$(cd "$1" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
clone=$scratch/clone
mkdir -p "$clone" "$scratch/tmp" "$scratch/home"

# existing: the NUL-separated paths on standard input that are there (not deleted).
existing() {
  local path
  while IFS= read -r -d '' path; do
    if [ -e "$path" ] || [ -L "$path" ]; then printf '%s\0' "$path"; fi
  done
}

# The sources as a fresh clone holds them: the files git keeps, or all but the build folders.
if git -C "$source_dir" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  (cd "$source_dir" && git ls-files -z --cached --others --exclude-standard | existing |
    xargs -0 cp -P --parents -t "$clone")
else
  (cd "$source_dir" && tar -c --exclude='./build*' .) | tar -x -C "$clone"
fi

script=$scratch/commands.sh
have_groff=1
command -v groff >/dev/null || have_groff=0

# The README's blocks as shell text, on standard output.
readme_commands() {
  awk '
    function quote(s) { gsub(/\047/, "\047\\\047\047", s); return "\047" s "\047" }
    # The sh block held back: run as it stands, or with the text block after it as its output.
    function emit(expected) {
      if (held == "") return
      where = quote("README.md line " held_start)
      if (held_gdal) printf "doc_needs_gdal %s || {\n", where
      printf "doc_where %s\n", where
      if (expected == "") printf "%s", held
      else printf "{\n%s} >\"$doc_out\" 2>&1 </dev/null || true\ndoc_expect <<\047DOC_EXPECTED_%d\047\n%sDOC_EXPECTED_%d\n", held, NR, expected, NR
      if (held_gdal) printf "}\n"
      held = ""
    }
    /^<!-- test: skip, .* -->$/ {
      emit("")
      skip = $0; sub(/^<!-- test: skip, /, "", skip); sub(/ -->$/, "", skip)
      next
    }
    !fence && /^```/ {
      fence = 1; language = substr($0, 4); start = NR; text = ""; gdal = 0
      if (language != "text") emit("")
      if (skip != "") {
        printf "doc_skip %s\n", quote("README.md line " NR ": " skip)
        language = "skipped"
      }
      skip = ""
      next
    }
    fence && /^```$/ {
      fence = 0
      if (language == "sh") { held = text; held_start = start; held_gdal = gdal }
      else if (language == "text" && held != "") {
        if (text == "") text = "\n"
        emit(text)
      }
      next
    }
    fence { text = text $0 "\n"; if (/(^|[ |])(ogrinfo|ogr2ogr) /) gdal = 1; next }
    /^./ { emit(""); skip = "" }
    END { emit("") }
  ' "$clone/README.md"
}

# The example blocks of a man page as man shows them, as shell text on standard output.
page_commands() {
  local page=$1 blocks block rendered
  blocks=$scratch/blocks
  rm -rf "$blocks"
  mkdir -p "$blocks"
  # One file per block: its roff lines, and a first line naming a skip, if any.
  awk -v out="$blocks" '
    /^\.SH / { examples = ($0 ~ /^\.SH EXAMPLES?$/) }
    !examples { next }
    /^\.\\" test: skip, / { skip = $0; sub(/^\.\\" test: skip, /, "", skip); next }
    /^\.nf$/ { n++; file = sprintf("%s/%03d", out, n); printf "%d\t%s\n", NR, skip > file; skip = ""; inside = 1; next }
    /^\.fi$/ { inside = 0; close(file); next }
    inside { print > file }
  ' "$page"
  local line skip where
  for block in "$blocks"/*; do
    [ -e "$block" ] || continue
    IFS=$'\t' read -r line skip <"$block"
    where="man/$(basename "$page") line $line"
    if [ -n "$skip" ]; then
      printf 'doc_skip %q\n' "$where: $skip"
      continue
    fi
    # man's own rendering, without the page's heading and footing lines.
    rendered=$( { printf '.TH T 1\n.nf\n'; tail -n +2 "$block"; printf '.fi\n'; } |
      groff -man -Tutf8 -P-cbou 2>/dev/null | sed '1d;$d' | sed '/./,$!d' |
      sed -e :a -e '/^\n*$/{$d;N;ba' -e '}')
    if grep -qE '(^|[ |])(ogrinfo|ogr2ogr)( |$)' <<<"$rendered"; then
      printf 'doc_needs_gdal %q || {\n' "$where"
    else
      printf '{\n'
    fi
    if [[ $rendered == '$ '* ]]; then
      awk -v where="$where" '
        function quote(s) { gsub(/\047/, "\047\\\047\047", s); return "\047" s "\047" }
        function flush_command() {
          if (command == "") return
          printf "doc_where %s\n", quote(where ": $ " first)
          printf "{ %s\n} >\"$doc_out\" 2>&1 </dev/null || true\n", command
          printf "doc_expect <<\047DOC_EXPECTED_%d\047\n%sDOC_EXPECTED_%d\n", NR, expected, NR
          command = ""; expected = ""
        }
        continuing { command = command "\n" $0; continuing = /\\$/; next }
        /^\$ / { flush_command(); first = substr($0, 3); command = first; continuing = /\\$/; next }
        { expected = expected $0 "\n" }
        END { flush_command() }
      ' <<<"$rendered"
    else
      printf 'doc_where %q\n%s\n' "$where" "$rendered"
    fi
    printf '}\n'
  done
}

{
  cat <<'EOF'
set -e
doc_out=$DOC_SCRATCH/out
doc_failures=0
doc_where() { doc_at=$1; }
doc_skip() { echo "skipped: $1"; }
trap 'echo "FAILED: $doc_at (status $?)"; exit 1' ERR
# doc_expect: what the last transcript command wrote is exactly the text on standard input.
doc_checked=0
doc_expect() {
  doc_checked=$((doc_checked + 1))
  cat >"$DOC_SCRATCH/expected"
  if ! cmp -s "$DOC_SCRATCH/expected" "$doc_out"; then
    echo "FAILED: $doc_at: the output is not the one shown (- shown, + written):"
    diff -u "$DOC_SCRATCH/expected" "$doc_out" | tail -n +3 || true
    doc_failures=$((doc_failures + 1))
  fi
}
# doc_needs_gdal WHERE: false when the block can run; else names it as skipped (true).
doc_needs_gdal() {
  if ! command -v ogrinfo >/dev/null || [ ! -f "$DOC_CLONE/build/gdalplugins/ogr_MapDB.so" ]; then
    echo "skipped: $1: no GDAL tools or no MapDB driver in this build"
    return 0
  fi
  return 1
}
EOF
  readme_commands
  if [ "$have_groff" = 1 ]; then
    cat <<'EOF'
# The man pages: the builders' pages in a folder of their own, then every other page in a
# copy of it beside the user's own files that its examples name.
doc_pages=$DOC_SCRATCH/pages
mkdir -p "$doc_pages/builders"
cd "$doc_pages/builders"
EOF
    page_commands "$clone/man/geomapdb.1"
    page_commands "$clone/man/xymapdb.1"
    for page in "$clone"/man/*.[1-9]; do
      case $(basename "$page") in geomapdb.1 | xymapdb.1) continue ;; esac
      name=$(basename "$page")
      printf 'cp -a "$doc_pages/builders" "$doc_pages/%s"\ncd "$doc_pages/%s"\ndoc_user_files\n' \
        "$name" "$name"
      page_commands "$page"
    done
  fi
  echo 'echo "$doc_checked transcript commands checked, $doc_failures with another output"'
  echo 'exit $((doc_failures > 0))'
} >"$script"

# The user's own files that the pages' examples name: a planar survey, and for the GDAL page
# a GeoPackage and a shapefile of stations, a zip of a data base and a layer of mixed
# geometries. Made in the page's folder, from the builders' data bases.
cat >"$scratch/user_files.sh" <<'EOF'
doc_user_files() {
  printf '1,512345.25,5234567.5\r\n' >survey.txt
  if command -v ogr2ogr >/dev/null && [ -f "$DOC_CLONE/build/gdalplugins/ogr_MapDB.so" ]; then
    ogr2ogr -f GPKG survey.gpkg MYDB.NDX points -nln stations
    ogr2ogr stations.shp MYDB.NDX points
    if command -v zip >/dev/null; then
      zip -q survey.zip MYDB.NDX MYDB.LSF
    else
      python3 -m zipfile -c survey.zip MYDB.NDX MYDB.LSF
    fi
    # A line among points: -skipfailures writes the points around it.
    printf '%s\n' 'WKT,id' '"POINT (-118.1 34.8)",1' '"LINESTRING (-118.1 34.8,-118 34.9)",2' \
      '"POINT (-118 34.9)",3' >mixed.csv
    ogr2ogr -f GPKG mixed.gpkg mixed.csv -nln mixed -nlt GEOMETRY -a_srs EPSG:4326
  fi
}
EOF
if [ "$have_groff" = 0 ]; then
  echo "groff not found: the man pages' examples are not run"
fi

cd "$clone"
# shellcheck disable=SC2016 # expanded by the shell it starts
jobs=${JOBS:-2}
env -u SOURCE_DATE_EPOCH JOBS="$jobs" CMAKE_BUILD_PARALLEL_LEVEL="$jobs" TMPDIR="$scratch/tmp" \
  HOME="$scratch/home" DOC_SCRATCH="$scratch" DOC_CLONE="$clone" \
  bash -c 'source "$DOC_SCRATCH/user_files.sh"; source "$DOC_SCRATCH/commands.sh"' </dev/null
