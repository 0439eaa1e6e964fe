#!/usr/bin/env bash
# Draws docs/dialog.png: the main dialog after a Setup run on a temporary
# installation whose four services answer on 127.0.0.1. Runs under Xvfb, so
# no display is needed. BUILD_DIR chooses the build folder.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BUILD_DIR:-build/screenshot}
if [ ! -f "$build/build.ninja" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug
fi
cmake --build "$build" -j 2 --target ui_qt_DialogScreenshot

mkdir -p docs
env -u QT_QPA_PLATFORM xvfb-run -a -s "-screen 0 1280x1024x24" \
    "$build/tests/app/ui_qt_DialogScreenshot" docs/dialog.png
echo "docs/dialog.png written"
