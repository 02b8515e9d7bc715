#!/usr/bin/env bash
# Fetches the source of Debian's lua5.4 package, from which the Windows build
# compiles Lua into Tavrel.exe (statically: the program imports only
# Windows' own DLLs). Adds a deb-src line for bookworm beside the deb line
# of the system's sources when there is none. The source ends up in
# build/lua-source/lua5.4-*/ (the folder the Windows build looks in; CMake's
# TAVREL_LUA_SOURCE names another). Safe to run again.
set -euo pipefail

top="$(cd "$(dirname "$0")/.." && pwd)"
dest="${1:-$top/build/lua-source}"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"

if ls "$dest"/lua5.4-*/src/lapi.c >/dev/null 2>&1; then
  exit 0
fi

list=/etc/apt/sources.list.d/tavrel-deb-src.sources
if ! grep -rqs '^Types:.*deb-src' /etc/apt/sources.list.d/ && ! grep -qs '^deb-src' /etc/apt/sources.list; then
  echo "lua_source: adding a deb-src line for bookworm ($list)"
  $SUDO tee "$list" >/dev/null <<'SOURCES'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
  $SUDO apt-get update -q
fi

mkdir -p "$dest"
cd "$dest"
apt-get source -q lua5.4
ls -d "$dest"/lua5.4-*/src
