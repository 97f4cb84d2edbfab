#pragma once

// The settings window's pages that are built, each in its slot; the others stay empty. Main
// thread only.

#include "Kestrune/settings_window/views/SettingsPageSlots.h"

namespace kestrune {

class SettingsWindowPages final : public SettingsPageSlots {
 public:
  SettingsFramedPage aboutPage(SettingsPageContext& context) override;
};

}  // namespace kestrune
