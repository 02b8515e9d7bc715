#!/usr/bin/env bash
# Builds what ships, in release mode, into dist/:
#   tavrel_<version>_amd64.deb      the Linux package (cmake --install + CPack)
#   Tavrel-<version>-win64.zip      Tavrel.exe, TavrelSim.exe, TavrelView.exe, README.txt,
#                                   START-HERE.txt
#   Tavrel-<version>-setup.exe      the Windows installer (NSIS)
# and prints their sizes. With --check it then installs each as a user would
# and runs a short session against the simulator (tests/package/check_install.py):
# the .deb with apt on this machine (needs root), the installer under wine.
#
#   bash scripts/package.sh                 # both platforms
#   bash scripts/package.sh --linux         # only the .deb
#   bash scripts/package.sh --windows       # only the zip and the installer
#   bash scripts/package.sh --check         # build, then install, run, uninstall
#
# Build folders: build/package-linux, build/package-windows (and its wine
# prefix for the check), under TAVREL_BUILD_ROOT when set. TAVREL_PACKAGE_DISPLAY picks the X display of the
# check (default 137).
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
root=${TAVREL_BUILD_ROOT:-$top/build}
linux=1 windows=1 check=0
for arg in "$@"; do
  case $arg in
    --linux) windows=0 ;;
    --windows) linux=0 ;;
    --check) check=1 ;;
    *) echo "package: unknown option $arg (--linux, --windows, --check)" >&2; exit 2 ;;
  esac
done

dist=$top/dist
mkdir -p "$dist"
version=$(sed -n 's/^project(Tavrel VERSION \([0-9.]*\).*/\1/p' "$top/CMakeLists.txt")
IFS=. read -r major minor patch <<<"$version"
banner=$(printf '%d.%02dr%02d' "$major" "$minor" "$patch")
[ -n "$version" ] || { echo "package: no version in CMakeLists.txt" >&2; exit 1; }
# The banner's version is the package's.
for part in "Major = $major;" "Minor = $minor;" "Revision = $patch;"; do
  grep -q "constexpr int Version$part" "$top/Tools/Tavrel/Tavrel.cpp" || {
    echo "package: the banner's version in Tools/Tavrel/Tavrel.cpp is not $banner" >&2; exit 1; }
done

# A text file for Windows users: CRLF line ends.
crlf() { sed 's/\r$//; s/$/\r/' "$1" >"$2"; }

if [ $linux = 1 ]; then
  build=$root/package-linux
  cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVREL_TESTS=OFF -DTAVREL_WERROR=ON \
    -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
  cmake --build "$build" --target tavrel tavrelsim tavrelview tavrel_compressed_docs
  (cd "$build" && cpack -G DEB -B "$build/cpack" >/dev/null)
  deb=tavrel_${version}_amd64.deb
  cp "$build/cpack/$deb" "$dist/$deb"
  echo "package: $dist/$deb"
  dpkg-deb --field "$dist/$deb" Package Version Architecture Depends
  if command -v lintian >/dev/null; then
    # No errors or warnings; the informational notes are explained in the
    # README (Install).
    lintian --tag-display-limit 0 --fail-on error,warning "$dist/$deb"
  fi
fi

if [ $windows = 1 ]; then
  build=$root/package-windows
  cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVREL_TESTS=OFF -DTAVREL_WERROR=ON \
    -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64-x86_64.cmake" >/dev/null
  cmake --build "$build" --target tavrel TavrelSim TavrelView
  # Self-contained: nothing but the system's own DLLs.
  for exe in Tavrel.exe TavrelSim.exe TavrelView.exe; do
    dlls=$(x86_64-w64-mingw32-objdump -p "$build/$exe" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)
    for dll in $dlls; do
      case $dll in
        kernel32.dll|user32.dll|gdi32.dll|advapi32.dll|setupapi.dll|msvcrt.dll|shell32.dll|ws2_32.dll|api-ms-win-*) ;;
        *) echo "package: $exe imports $dll, which Windows does not have" >&2; exit 1 ;;
      esac
    done
    echo "package: $exe imports $(echo $dlls)"
  done
  stage=$build/stage
  rm -rf "$stage" && mkdir -p "$stage"
  x86_64-w64-mingw32-strip -o "$stage/Tavrel.exe" "$build/Tavrel.exe"
  x86_64-w64-mingw32-strip -o "$stage/TavrelSim.exe" "$build/TavrelSim.exe"
  x86_64-w64-mingw32-strip -o "$stage/TavrelView.exe" "$build/TavrelView.exe"
  # The icon and the version resource, read back as Explorer shows them.
  python3 "$top/tests/package/version_info.py" --expect-version "$banner" "$stage/Tavrel.exe" "$stage/TavrelSim.exe" \
    "$stage/TavrelView.exe"
  crlf "$top/README.md" "$stage/README.txt"
  crlf "$top/packaging/windows/START-HERE.txt" "$stage/START-HERE.txt"

  zip=Tavrel-$version-win64.zip
  rm -f "$dist/$zip"
  python3 - "$stage" "$dist/$zip" "Tavrel-$version" <<'EOF'
import os, sys, zipfile
stage, out, folder = sys.argv[1:]
with zipfile.ZipFile(out, 'w', zipfile.ZIP_DEFLATED, compresslevel=9) as z:
    for name in ('START-HERE.txt', 'Tavrel.exe', 'TavrelSim.exe', 'TavrelView.exe', 'README.txt'):
        info = zipfile.ZipInfo(folder + '/' + name, date_time=(2026, 1, 1, 0, 0, 0))
        info.compress_type = zipfile.ZIP_DEFLATED
        info.external_attr = 0o644 << 16
        with open(os.path.join(stage, name), 'rb') as f:
            z.writestr(info, f.read())
EOF
  echo "package: $dist/$zip"

  setup=Tavrel-$version-setup.exe
  makensis -V2 -DVERSION="$version" -DBANNER="$banner" -DSTAGE="$stage" \
    -DICON="$top/packaging/icons/tavrel.ico" -DOUTFILE="$dist/$setup" "$top/packaging/windows/tavrel.nsi"
  echo "package: $dist/$setup"
fi

echo "package: sizes"
for f in "$dist"/tavrel_"$version"_amd64.deb "$dist"/Tavrel-"$version"-win64.zip "$dist"/Tavrel-"$version"-setup.exe; do
  [ -f "$f" ] && printf '  %-40s %9d bytes\n' "$(basename "$f")" "$(stat -c %s "$f")"
done

if [ $check = 1 ]; then
  display=${TAVREL_PACKAGE_DISPLAY:-137}
  if [ $linux = 1 ]; then
    python3 "$top/tests/package/check_install.py" --deb "$dist/tavrel_${version}_amd64.deb" --display "$display"
  fi
  if [ $windows = 1 ]; then
    # The simulator runs natively and links its pty as the COM port.
    native_sim=$root/package-linux/tavrelsim
    if [ ! -x "$native_sim" ]; then
      cmake -S "$top" -B "$root/package-linux" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVREL_TESTS=OFF -DTAVREL_WERROR=ON \
        -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
      cmake --build "$root/package-linux" --target tavrelsim
    fi
    export WINEPREFIX=$root/package-windows/wineprefix WINEDEBUG=-all
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      wineboot -i >/dev/null 2>&1 || true
      wineserver -w || true
    fi
    python3 "$top/tests/package/check_install.py" --installer "$dist/Tavrel-$version-setup.exe" \
      --simulator "$native_sim" --display "$((display + 1))"
  fi
fi
