#!/usr/bin/env bash
# Draws the application icons ("standard", "faceted-duck") into Kestrune/resources/AppIcons/
# with the project's own drawing tool. Run after changing the drawing, and commit the PNG files.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset dev >/dev/null
cmake --build --preset dev --target lumaro_draw_app_icons
QT_QPA_PLATFORM=offscreen build/dev/Kestrune/app/qt/lumaro_draw_app_icons Kestrune/resources
