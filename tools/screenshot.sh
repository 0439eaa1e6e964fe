#!/usr/bin/env bash
# Draws the README's pictures of the dialog after a Setup run, under Xvfb,
# so no display is needed:
#   docs/dialog.png          the Linux (Qt) dialog, on a temporary installation
#                            whose four services answer on 127.0.0.1
#   docs/dialog-windows.png  the Windows dialog under Wine, against the
#                            stand-in services of the demo installation
# BUILD_DIR and WINDOWS_BUILD_DIR choose the build folders.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BUILD_DIR:-build/screenshot}
windows_build=${WINDOWS_BUILD_DIR:-build/windows-screenshot}

missing=()
for p in xvfb xauth fonts-wine imagemagick; do
    dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

if [ ! -f "$build/build.ninja" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug
fi
cmake --build "$build" -j 2 --target ui_qt_DialogScreenshot bootwell-standin

mkdir -p docs
env -u QT_QPA_PLATFORM xvfb-run -a -s "-screen 0 1280x1024x24" \
    "$build/tests/ui/ui_qt_DialogScreenshot" docs/dialog.png
echo "docs/dialog.png written"

# c-ares and libidn2 for Windows, as ./run windows and ./run test make them.
windows_deps=$PWD/build/windows-deps
if [ ! -f "$windows_deps/.built-from" ]; then
    echo "$windows_deps is missing: ./run windows makes it" >&2
    exit 1
fi
if [ ! -f "$windows_build/build.ninja" ]; then
    cmake -S . -B "$windows_build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
          -DCMAKE_BUILD_TYPE=Release -DBOOTWELL_WINDOWS_DEPS="$windows_deps"
fi
cmake --build "$windows_build" -j 2 --target ui_win32_DialogScreenshot

# A prefix of its own, with a real display driver, Wine's own fonts (which
# Debian's Wine does not find by itself) and title bars that Wine draws.
export WINEPREFIX="$PWD/build/wine-screenshot" WINEDEBUG=-all
if [ ! -f "$WINEPREFIX/.bootwell-ready" ]; then
    rm -rf "$WINEPREFIX"
    mkdir -p "$WINEPREFIX"
    xvfb-run -a wineboot -i >/dev/null 2>&1
    mkdir -p "$WINEPREFIX/drive_c/windows/Fonts"
    cp /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/"
    xvfb-run -a wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
    wineserver -w
    touch "$WINEPREFIX/.bootwell-ready"
fi

scratch=$(mktemp -d)
trap 'kill "${standin:-0}" 2>/dev/null || true; rm -rf "$scratch"' EXIT
cp -r tools/demo/. "$scratch/"
"$build/tools/standin/bootwell-standin" "$scratch" > "$scratch/standin.log" 2>&1 &
standin=$!
for _ in $(seq 50); do
    grep -q '^ready$' "$scratch/standin.log" && break
    sleep 0.1
done
xvfb-run -a -s "-screen 0 1024x768x24" wine "$windows_build/tests/ui/ui_win32_DialogScreenshot.exe" \
    "Z:${scratch//\//\\}" "Z:${scratch//\//\\}\\dialog.bmp"
convert "$scratch/dialog.bmp" docs/dialog-windows.png
wineserver -k || true
echo "docs/dialog-windows.png written"
