# Sourced by the benchmark scripts: the rules of their command lines, and their build's parallelism.

# Says what is wrong with the command line ($2), then how it goes ($1, the usage without "usage: "),
# and exits with 2.
refuseCommandLine() {
  echo "${0##*/}: $2" >&2
  echo "usage: $1" >&2
  exit 2
}

# Reads the list of --threads ("8 2" or "8,2") into the array threadCounts, llvmpipe thread counts as
# it reads LP_NUM_THREADS (0: it rasterises on the calling thread); says why and exits with 2 for an
# empty list or anything but whole numbers.
readThreadCounts() {
  read -ra threadCounts <<<"${1//,/ }"
  if [ ${#threadCounts[@]} -eq 0 ]; then
    echo "${0##*/}: --threads needs a list of llvmpipe thread counts such as \"8 2\"" >&2
    exit 2
  fi
  local n
  for n in "${threadCounts[@]}"; do
    if ! [[ "$n" =~ ^(0|[1-9][0-9]*)$ ]]; then
      echo "${0##*/}: --threads takes llvmpipe thread counts, whole numbers of 0 or more, not '$n'" >&2
      exit 2
    fi
  done
}

# True for a whole number from 1 to 100,000: the counts of frames, repeats and charts the benchmarks
# take.
isCount() {
  [[ "$1" =~ ^[1-9][0-9]{0,5}$ ]] && [ "$1" -le 100000 ]
}

# Says why and exits with 2 unless $2, the value of switch $1, is a count (isCount) or, with $3 = 0,
# is 0.
requireCount() {
  local lowest=${3:-1}
  if [ "$lowest" = 0 ] && [ "$2" = 0 ]; then return 0; fi
  if ! isCount "$2"; then
    echo "${0##*/}: $1 takes a whole number from $lowest to 100000, not '$2'" >&2
    exit 2
  fi
}

# How many compilers a benchmark's build runs at once: JOBS, or the cores up to 4.
buildJobs() {
  local cores
  cores=$(nproc 2>/dev/null || echo 2)
  echo "${JOBS:-$((cores < 4 ? cores : 4))}"
}
