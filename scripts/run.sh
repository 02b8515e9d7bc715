#!/usr/bin/env bash
# Sets up the machine, builds Tavrel and the controller simulator, starts the
# simulator on a pty of its own and Tavrel on that pty, in its window:
#
#   bash scripts/run.sh               # the Linux program: build/native/tavrel /dev/pts/N
#   bash scripts/run.sh --windows     # Tavrel.exe under wine, the pty as its COM port
#   bash scripts/run.sh -- --quiet    # words after -- go to the simulator (tavrelsim --help)
#
# Without a display of its own it starts Xvfb and says which display to take
# screenshots of. Tavrel runs in build/run (build/run-windows), where its data
# folder Tavrel/ collects the log, save files, screenshots and received files.
# When Tavrel ends, the simulator is stopped.
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
root=${TAVREL_BUILD_ROOT:-$top/build}
windows=0
comport=${TAVREL_RUN_COMPORT:-5}
sim_args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --windows) windows=1 ;;
    --com) comport=$2; shift ;;
    --) shift; sim_args=("$@"); break ;;
    *) echo "run: unknown option $1 (--windows, --com N, -- simulator options)" >&2; exit 2 ;;
  esac
  shift
done

bash "$top/scripts/setup.sh"

# The simulator always runs natively: it makes the pty that Tavrel opens.
native=$root/native
cmake -S "$top" -B "$native" -G Ninja >/dev/null
if [ $windows = 1 ]; then
  cmake --build "$native" --target tavrelsim
  dir=$root/windows
  cmake -S "$top" -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64-x86_64.cmake" >/dev/null
  cmake --build "$dir" --target tavrel
  export WINEPREFIX=$dir/wineprefix WINEDEBUG=-all
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "run: creating the wine prefix $WINEPREFIX"
    wineboot -i >/dev/null 2>&1 || true
    wineserver -w || true
  fi
  # Wine has no Lucida Console: a monospace face of the system stands in.
  "$top/cmake/wine-run.sh" reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'Lucida Console' \
    /d 'DejaVu Sans Mono' /f >/dev/null 2>&1 || true
  mkdir -p "$WINEPREFIX/dosdevices"
  work=$root/run-windows
else
  cmake --build "$native" --target tavrel tavrelsim
  work=$root/run
fi
mkdir -p "$work"

xvfb=""
sim=""
cleanup() {
  if [ -n "$sim" ]; then kill "$sim" 2>/dev/null || true; wait "$sim" 2>/dev/null || true; fi
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; fi
}
trap cleanup EXIT

if [ -z "${DISPLAY:-}" ]; then
  display=${TAVREL_DISPLAY:-90}
  Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  export DISPLAY=":$display"
  sleep 1
  echo "run: no display, started Xvfb on $DISPLAY (screenshot: DISPLAY=$DISPLAY import -window root shot.png)"
fi

# The simulator names its pty on its first line of output; later lines (what
# it sends and receives) go to run.log in the work folder.
link_args=()
if [ $windows = 1 ]; then link_args=(--link "$WINEPREFIX/dosdevices/com$comport"); fi
fifo=$(mktemp -u)
mkfifo "$fifo"
"$native/tavrelsim" "${link_args[@]}" "${sim_args[@]}" >"$fifo" &
sim=$!
exec 3<"$fifo"
rm -f "$fifo"
if ! IFS= read -r -t 10 first <&3; then
  echo "run: the simulator did not start" >&2
  exit 1
fi
echo "$first"
device=${first##* on }
cat <&3 >"$work/run.log" &
exec 3<&-

echo "run: Tavrel in $work (files in $work/Tavrel, simulator log in $work/run.log)"
echo "run: type help and Enter in Tavrel's window for the simulator's commands"
cd "$work"
status=0
if [ $windows = 1 ]; then
  echo "run: wine Tavrel.exe $comport (COM$comport -> $device)"
  "$top/cmake/wine-run.sh" "$dir/Tavrel.exe" "$comport" || status=$?
else
  echo "run: tavrel $device"
  "$native/tavrel" "$device" || status=$?
fi
echo "run: Tavrel ended (status $status); stopping the simulator"
exit $status
