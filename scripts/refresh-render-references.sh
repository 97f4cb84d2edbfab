#!/usr/bin/env bash
# Rewrites the reference images of the view renders from what the views draw now, with the
# pinned test fonts, and lists what changed. Run it only when a view is meant to look different;
# the new images are reviewed in the diff like code before they are committed.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset test >/dev/null
cmake --build --preset test --target RemoteProfilesViewsTests KeyboardViewsTests \
  SiriRemoteViewsTests NoticesViewsTests AppQtTests SettingsWindowViewsTests \
  LumaroMacRemoteUIViewsTests OnboardingViewsTests
LUMARO_REGENERATE_GOLDEN=1 ctest --preset test -R '^(RemoteProfilesViewsTests|KeyboardViewsTests|SiriRemoteViewsTests|NoticesViewsTests|AppQtTests|SettingsWindowViewsTests|LumaroMacRemoteUIViewsTests|OnboardingViewsTests)$'
git status --short -- '*/references/*.png'
