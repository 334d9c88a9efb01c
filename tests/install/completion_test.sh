#!/usr/bin/env bash
# The bash completions offer the options, the formats after --format, and for mapdbdump the
# data bases by their index files.
set -uo pipefail
shopt -s extglob
source_dir=$1
source "$source_dir/completion/mapdbdump"
source "$source_dir/completion/mapdbpoints"
status=0

# expect FUNCTION "WORDS..." "WANTED"
expect() {
  local function=$1 wanted=$3
  read -ra COMP_WORDS <<<"$2"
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
expect _mapdbdump "mapdbdump --format=g" "--format=geojson"
expect _mapdbdump "mapdbdump --ch" "--check"
expect _mapdbdump "mapdbdump " "MYDB.NDX maps"
expect _mapdbpoints "mapdbpoints --" "--fix --force --format --geo --help --sheet --tolerance --verbose --version --xy"
expect _mapdbpoints "mapdbpoints --format " "csv text"
expect _mapdbpoints "mapdbpoints --geo no" "notes.txt"
expect _mapdbpoints "mapdbpoints --tolerance " ""
exit $status
