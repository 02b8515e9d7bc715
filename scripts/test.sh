#!/usr/bin/env bash
# Sets up the machine, builds every target and runs every suite:
#   native (warnings as errors), native under ASan+UBSan, the threaded tests
#   under TSan, and the Windows build cross-compiled with mingw-w64 and run
#   under wine; then the packages (scripts/package.sh --check).
# Build folders live under build/ (override with TAVREL_BUILD_ROOT).
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
root=${TAVREL_BUILD_ROOT:-$top/build}
jobs=${TAVREL_JOBS:-$(nproc)}

"$top/scripts/setup.sh"

status=0
run_suite() {
  local name=$1; shift
  local dir=$root/$name
  echo "=== $name: configure and build"
  cmake -S "$top" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTAVREL_WERROR=ON "$@" >"$dir.configure.log" 2>&1 \
    || { cat "$dir.configure.log"; return 1; }
  cmake --build "$dir" -j "$jobs" || return 1
  if [ "$name" = windows ]; then
    export WINEPREFIX=$dir/wineprefix WINEDEBUG=-all
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      echo "=== $name: creating the wine prefix"
      wineboot -i >/dev/null 2>&1 || true
      wineserver -w || true
    fi
  fi
  echo "=== $name: tests"
  local passed=0
  (cd "$dir" && ctest --output-on-failure -j "$jobs" --timeout 900) && passed=1
  # Wine's failed process starts that the death tests survived by starting
  # the child again (tests/support/wine/GtestProcessStart.cpp): counted, so
  # that the end of the output says how often it happened.
  if [ "$name" = windows ]; then
    grep -c "^note: the death test's child did not start" "$dir/Testing/Temporary/LastTest.log" \
      >"$root/wine-second-starts.txt" || true
  fi
  [ $passed -eq 1 ] && return 0
  # The tests that failed run once more, and every one that passes then is
  # named at the end of the output: a test that passes only on its second
  # run is a fault, in the program or in the test, to be found and mended.
  local list=$dir/Testing/Temporary/LastTestsFailed.log first
  [ -s "$list" ] || return 1
  first=$(cut -d: -f2- "$list")
  echo "=== $name: the failed tests once more:" $first
  local again=0
  (cd "$dir" && ctest --output-on-failure -j "$jobs" --timeout 900 --rerun-failed) || again=1
  local test
  for test in $first; do
    if [ $again -eq 0 ] || ! cut -d: -f2- "$list" | grep -qx "$test"; then
      echo "$name: $test" >>"$retried"
    fi
  done
  return $again
}

# The threaded tests under ThreadSanitizer: only these targets are built,
# the window tests among them, and the window check runs the demonstration
# program built with it (a report makes it end with status 66). The
# end-to-end tests of the program's threads (the exit while the line
# floods, the line through a paused screen) run the program built with it;
# a report ends it with status 66, and its text goes to tsan-report.* in the
# build folder (the program's standard error is its window).
tsan_tests="test_terminal_threads test_window test_app_exit"
tsan_e2e="e2e_test_exit_race|e2e_test_pause_receive"
run_tsan_suite() {
  local dir=$root/tsan
  echo "=== tsan: configure and build"
  cmake -S "$top" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTAVREL_WERROR=ON -DTAVREL_TSAN=ON \
    >"$dir.configure.log" 2>&1 || { cat "$dir.configure.log"; return 1; }
  cmake --build "$dir" -j "$jobs" --target $tsan_tests termdemo tavrel tavrelsim || return 1
  echo "=== tsan: tests"
  local test failed=0
  for test in $tsan_tests; do
    TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" "$dir/tests/$test" || failed=1
  done
  (cd "$dir" && ctest --output-on-failure -R '^window_check$') || failed=1
  (cd "$dir" && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 log_path=$dir/tsan-report" \
    ctest --output-on-failure -R "^($tsan_e2e)\$") || failed=1
  return $failed
}

mkdir -p "$root"
retried=$root/retried-tests.txt
: >"$retried"
rm -f "$root/wine-second-starts.txt"
run_suite native || status=1
ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
  run_suite sanitize -DTAVREL_SANITIZE=ON || status=1
run_tsan_suite || status=1
run_suite windows -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64-x86_64.cmake" || status=1
TAVREL_BUILD_ROOT=$root TAVREL_JOBS=$jobs "$top/scripts/fuzz.sh" || status=1
# What ships: the .deb, the Windows zip and installer in release mode, each
# installed as a user would, run against the simulator and removed again.
echo "=== packages: build, install, run, uninstall"
TAVREL_BUILD_ROOT=$root "$top/scripts/package.sh" --check || status=1

echo "=== tests that passed only on their second run:"
if [ -s "$retried" ]; then sed 's/^/  /' "$retried"; else echo "  none"; fi
if [ -s "$root/wine-second-starts.txt" ]; then
  echo "=== death-test children that wine failed to start and that were started again: $(cat "$root/wine-second-starts.txt")"
fi
if [ $status -ne 0 ]; then echo "=== some suites failed"; fi
exit $status
