#!/usr/bin/env bash
# Tavrel's performance side by side with the tools a user would otherwise
# run: installs what it needs, builds the release build (build/release),
# starts its own Xvfb display and prints one table (scripts/perf_compare.py
# says how each figure is measured). Takes about 10 minutes; not part of CI.
#
#   scripts/perf.sh                 3 rounds of 20 MB, 30 s idle measurements
#   scripts/perf.sh --rounds 5      options go to scripts/perf_compare.py
#
# PERF_DISPLAY picks the Xvfb display number (default: the first free one of
# 180..189). Run it on a quiet machine: other builds and tests share the
# cores and move every figure.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

# ------------------------------------------------------------ packages
# The build's own packages, then the tools of the comparison: picocom and
# the two terminal windows, Mesa for alacritty's software OpenGL, xdotool for
# keys, ImageMagick's import for screenshots, procps for the load.
bash scripts/setup.sh

packages=(picocom xterm alacritty libgl1 libegl1 libgl1-mesa-dri xvfb xdotool imagemagick procps python3)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "perf: installing ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -q
  for p in "${missing[@]}"; do
    if [ -z "$(apt-cache policy "$p" | sed -n 's/^ *Candidate: *//p' | grep -v '(none)')" ]; then
      echo "perf: no package $p in the package lists" >&2
      exit 1
    fi
  done
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# --------------------------------------------------------------- build
build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVREL_TESTS=OFF >/dev/null
cmake --build "$build" --target tavrel tavrel_benchmarks -j2
if [ ! -x "$build/benchmarks/tavrel_benchmarks" ]; then
  echo "perf: no benchmark program (is libbenchmark-dev installed?)" >&2
  exit 1
fi

# ------------------------------------------------------------- display
display="${PERF_DISPLAY:-}"
if [ -z "$display" ]; then
  for n in $(seq 180 189); do
    if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then
      display=$n
      break
    fi
  done
fi
if [ -z "$display" ]; then
  echo "perf: displays 180..189 are all in use" >&2
  exit 1
fi
Xvfb ":$display" -screen 0 1920x1200x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null || true' EXIT
for _ in $(seq 100); do
  [ -e "/tmp/.X11-unix/X$display" ] && break
  sleep 0.1
done
if ! kill -0 "$xvfb_pid" 2>/dev/null; then
  echo "perf: Xvfb did not start on :$display" >&2
  exit 1
fi

echo "perf: $(uptime)"
python3 "$root/scripts/perf_compare.py" \
  --program "$build/tavrel" \
  --benchmarks "$build/benchmarks/tavrel_benchmarks" \
  --display ":$display" "$@"
