#pragma once

// The settings screenshots' supplemental sidebar pages: four fixed pages, titled in Chinese for
// a Chinese locale, each shown as a plain widget holding one label. The screenshot mode wraps
// one provider in the integration the settings view is given. Main thread only.

#include <any>
#include <optional>
#include <span>
#include <string_view>

#include "Kestrune/settings_window/SupplementalSettingsIntegration.h"

namespace kestrune {

class SidebarScreenshotProvider final : public SupplementalSettingsProvider {
 public:
  // The pages "layout-macros", "layout-profiles", "layout-extra" and "layout-ai", in that order;
  // Chinese titles when the lower-cased identifier begins with "zh".
  std::optional<std::any> pages(std::string_view localeIdentifier) override;
  bool answersPageViews() const override { return true; }
  // A new parentless QWidget* whatever the page, holding a label at (28, 28, 300, 24) that reads
  // "布局验证" when the identifier as given begins with "zh", else "Layout fixture".
  std::any pageView(std::string_view pageID, std::string_view localeIdentifier) override;

  // One registration: this provider under the class name the integration looks up.
  static std::span<const SupplementalSettingsProviderRegistration> registry();
};

}  // namespace kestrune
