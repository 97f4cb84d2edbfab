#!/usr/bin/env bash
# Draws the status item's images (StatusIconTemplate, StatusIconActiveTemplate) into
# Kestrune/resources/ with the project's own drawing tool. Run after changing the drawing, and
# commit the PNG files.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset dev >/dev/null
cmake --build --preset dev --target lumaro_draw_status_icons
QT_QPA_PLATFORM=offscreen build/dev/Kestrune/app/views/tools/lumaro_draw_status_icons Kestrune/resources
