#!/usr/bin/env bash
# The Win32 layer for real: cross-builds platform/win32, its GoogleTest suite and the
# stand-in Inno Setup fixtures with MinGW, then runs the suite under Wine (win32-wine
# presets). The Wine prefix lives in build/wine-prefix and is reused between runs.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."

for tool in wine wineserver x86_64-w64-mingw32-g++-posix; do
  if ! command -v "$tool" >/dev/null; then
    echo "win32-wine: $tool is missing (./scripts/deps installs scripts/packages/win32.txt)" >&2
    exit 1
  fi
done

export WINEDEBUG=-all
export WINEARCH=win64
export WINEPREFIX="${ORVIK_WINEPREFIX:-$PWD/build/wine-prefix}"
# No Mono or Gecko download prompts: the suite needs neither.
export WINEDLLOVERRIDES="mscoree,mshtml="

mkdir -p "$(dirname "$WINEPREFIX")"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "win32-wine: preparing the Wine prefix $WINEPREFIX"
  wineboot --init >/dev/null 2>&1
  wineserver -w
fi
# A warm server for the run; it ends by itself 30 s after the last Wine process.
wineserver -p30

jobs="$(nproc)"
[ "$jobs" -gt 4 ] && jobs=4
cmake --preset win32-wine >/dev/null
cmake --build --preset win32-wine -j "$jobs"
ctest --preset win32-wine
