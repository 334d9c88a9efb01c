#!/usr/bin/env bash
# The bash completions offer the options, the formats after --format, and for mapdbdump the
# data bases by their index files; the builders' only their two options.
set -uo pipefail
shopt -s extglob
source_dir=$1
for program in geomapdb xymapdb mapdbdump mapdbpoints; do
  source "$source_dir/completion/$program"
done
status=0

# expect FUNCTION "LINE" "WANTED": the words as bash makes them of the line, which it breaks at
# blanks and at "=" (a word of its own): "--format=g" is "--format" "=" "g".
expect() {
  local function=$1 wanted=$3 word
  local -a blanks
  read -ra blanks <<<"$2"
  COMP_WORDS=()
  for word in "${blanks[@]}"; do
    while [[ $word == *=* ]]; do
      [ -n "${word%%=*}" ] && COMP_WORDS+=("${word%%=*}")
      COMP_WORDS+=("=")
      word=${word#*=}
    done
    [ -n "$word" ] && COMP_WORDS+=("$word")
  done
  [[ $2 == *' ' ]] && COMP_WORDS+=('')
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  "$function"
  local got
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ')
  if [ "$got" != "$wanted " ] && [ "$got" != "$wanted" ]; then
    echo "$function '$2': got '$got', wanted '$wanted'"
    status=1
  fi
}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
touch MYDB.NDX MYDB.LSF notes.txt
mkdir maps

expect _mapdbdump "mapdbdump --f" "--format"
expect _mapdbdump "mapdbdump --format " "csv geojson svg text"
expect _mapdbdump "mapdbdump --format=g" "geojson"
expect _mapdbdump "mapdbdump --ch" "--check"
expect _mapdbdump "mapdbdump " "MYDB.NDX maps"
expect _mapdbpoints "mapdbpoints --" "--drop-extra-columns --fix --force --format --geo --help --sheet --summary --tolerance --verbose --version --xy"
expect _mapdbpoints "mapdbpoints --format " "csv text"
expect _mapdbpoints "mapdbpoints --geo no" "notes.txt"
expect _mapdbpoints "mapdbpoints --tolerance " ""
expect _mapdbdump "mapdbdump --format=" "csv geojson svg text"
expect _mapdbpoints "mapdbpoints --format=c" "csv"
expect _geomapdb "geomapdb " "--help --version"
expect _geomapdb "geomapdb --v" "--version"
expect _xymapdb "xymapdb --h" "--help"
expect _xymapdb "xymapdb --help " ""
exit $status
