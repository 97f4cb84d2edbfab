#!/usr/bin/env bash
# Draws the remote photos (RC001, RC003, the Chromecast remote) into Kestrune/resources/ with the
# project's own drawing tool. Run after changing the drawing or the canvas's placement table, and
# commit the PNG files.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset dev >/dev/null
cmake --build --preset dev --target lumaro_draw_remote_photos
QT_QPA_PLATFORM=offscreen build/dev/Kestrune/remote_profiles/views/tools/lumaro_draw_remote_photos Kestrune/resources
