#!/usr/bin/env bash
# Draws the pictures of the onboarding window's input-method guides (a light and a dark PNG for
# each of eight names) into Kestrune/resources/Onboarding/ with the project's own drawing tool,
# in the fonts the view tests use. Run after changing the drawing, and commit the PNG files.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset dev >/dev/null
cmake --build --preset dev --target lumaro_draw_guide_pictures
QT_QPA_PLATFORM=offscreen FONTCONFIG_FILE="$PWD/tests/support/fontconfig/fonts.conf" \
  build/dev/Kestrune/onboarding_controller/views/tools/lumaro_draw_guide_pictures \
  Kestrune/resources/Onboarding
