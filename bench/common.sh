# Shared by bench/run and bench/gdal_run, which source it from the top of the tree after
# setting $build: not run on its own.

quietly() {  # runs a command, showing its output only when it fails
  local out
  if ! out=$("$@" 2>&1); then
    echo "$out" >&2
    exit 1
  fi
}

# The build folder, configured as Release when it has no CMakeCache.txt yet.
ensure_configured() {
  if [ ! -f "$build/CMakeCache.txt" ]; then
    quietly cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
  fi
}

median() {  # "1.2 0.9 1.1 " -> the median of the numbers in the list
  tr ' ' '\n' <<<"$1" | grep . | sort -g |
    awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

machine() {  # the CPU, its cores and the kernel, for the head of a report
  local cpu
  cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
  echo "${cpu:-unknown CPU}, $(nproc) cores, $(uname -sr)"
}

program() { [ "$1" = geo ] && echo geomapdb || echo xymapdb; }  # variant -> its builder

BENCH_TITLE="BENCH MAP"

dialogue() {  # variant name point-file -> the replies of one line-mode run of its builder
  if [ "$1" = geo ]; then
    printf '%s\n%s\n1\n34,52,30,N,118,7,30,W\n%s\n1\nN\n' "$2" "$BENCH_TITLE" "$3"
  else
    printf '%s\n%s\n1\n100,50\n%s\n1\nN\n' "$2" "$BENCH_TITLE" "$3"
  fi
}

corners() {  # variant -> the four corners the dialogue above gives, as bench_limit takes them
  if [ "$1" = geo ]; then
    echo "34.875,-118.125 34.75,-118.125 34.75,-118 34.875,-118"  # 7 1/2 minute sheet
  else
    echo "0,50 0,0 100,0 100,50"  # upper right corner 100,50
  fi
}
