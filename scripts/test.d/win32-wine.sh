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
  wineboot --init >/dev/null 2>&1 </dev/null
  wineserver -w
fi
# A warm server for the run, detached from our output; stopped at the end.
wineserver -p >/dev/null 2>&1 </dev/null || true # 2: one is already running
# Wine's own services start with the first program; start them here, away from the test
# runner's pipes, which they would otherwise hold open.
wine cmd.exe /c exit >/dev/null 2>&1 </dev/null || true
trap 'wineserver -k >/dev/null 2>&1; wineserver -w >/dev/null 2>&1 || true' EXIT

# The Windows-only Qt files of the installer and autostart cannot be built here (no Qt for
# Windows); a MinGW syntax pass over them against Qt's headers keeps them free of Linux-isms.
qt_inc="$(dirname "$(find /usr/include -maxdepth 3 -type d -name QtCore -path '*qt6*' | head -1)")"
mkdir -p build/win32-syntax/include && ln -sfn /usr/include/nlohmann build/win32-syntax/include/nlohmann
for file in core/system/*_win.cpp core/install/*_win.cpp core/admin/*_win.cpp features/settings/*_win.cpp \
    features/background/*_win.cpp; do
  [ -e "$file" ] || continue
  x86_64-w64-mingw32-g++-posix -std=c++20 -fcoroutines -fsyntax-only -w \
    -DUNICODE -D_UNICODE -DNOMINMAX -I. -I"$qt_inc" -I"$qt_inc/QtCore" -I"$qt_inc/QtConcurrent" \
    -I"$qt_inc/QtNetwork" -I/usr/include/qcoro6 -I/usr/include/qcoro6/qcoro -I/usr/include/qcoro6/QCoro \
    -Ibuild/win32-syntax/include "$file"
done
echo "win32-wine: Windows-only Qt files pass a MinGW syntax check"

jobs="$(nproc)"
[ "$jobs" -gt 4 ] && jobs=4
cmake --preset win32-wine >/dev/null
cmake --build --preset win32-wine -j "$jobs"
ctest --preset win32-wine
