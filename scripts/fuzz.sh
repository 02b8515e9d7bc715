#!/usr/bin/env bash
# Builds the fuzz drivers with clang and libFuzzer and runs each for a short
# time on its seed corpus (fuzz/corpus/<driver>/); a finding (crash,
# sanitizer report, hang, failed check) fails the script. New inputs go to a
# scratch corpus in the build folder, never into the tree.
#   scripts/fuzz.sh                 every driver, TAVREL_FUZZ_SECONDS (30) each
#   scripts/fuzz.sh receive 600     one driver for ten minutes
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
root=${TAVREL_BUILD_ROOT:-$top/build}
dir=$root/fuzz
drivers=(receive screenshot state base64 term capture modbus telnet)
seconds=${TAVREL_FUZZ_SECONDS:-30}
if [ $# -ge 1 ]; then drivers=("$1"); fi
if [ $# -ge 2 ]; then seconds=$2; fi

mkdir -p "$dir"
echo "=== fuzz: configure and build (clang, libFuzzer)"
CC=clang CXX=clang++ cmake -S "$top" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTAVREL_FUZZ=ON -DTAVREL_TESTS=OFF -DTAVREL_WERROR=ON >"$dir.configure.log" 2>&1 \
  || { cat "$dir.configure.log"; exit 1; }
targets=()
for d in "${drivers[@]}"; do targets+=("${d}_fuzz"); done
cmake --build "$dir" -j "${TAVREL_JOBS:-2}" --target "${targets[@]}"

status=0
for d in "${drivers[@]}"; do
  scratch=$dir/corpus/$d findings=$dir/findings/$d
  mkdir -p "$scratch" "$findings"
  echo "=== fuzz: $d for ${seconds}s"
  # Paths are absolute: the drivers work in a temporary folder of their own.
  if ! ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
      "$dir/${d}_fuzz" -max_total_time="$seconds" -timeout=10 \
      -artifact_prefix="$findings/" "$scratch" "$top/fuzz/corpus/$d" >"$dir/$d.log" 2>&1; then
    tail -n 60 "$dir/$d.log"
    echo "=== fuzz: $d found a fault; the input is in $findings/"
    status=1
  else
    grep -E "^#[0-9]+ *DONE|^Done" "$dir/$d.log" | tail -n 2
  fi
done
exit $status
