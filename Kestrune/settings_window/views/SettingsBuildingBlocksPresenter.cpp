#include "Kestrune/settings_window/views/SettingsBuildingBlocksPresenter.h"

#include "Kestrune/theme/K4T4TTheme.h"
#include "Platform/bundle/ResourceBundle.h"

namespace kestrune {

using lumaro::viewkit::ColorSpec;

CardPanelLook glassPanelLook() {
  return {
      .contentInset = 16,
      .cornerRadius = 14,
      .fill = ColorSpec::dynamic(K4T4TTheme::cardSurface),
      .shadow = ColorSpec::dynamic(K4T4TTheme::cardShadow),
      .shadowRadius = 5,
      .shadowOffset = {0, 1.5},
      .border = ColorSpec::dynamic(K4T4TTheme::hairlineBorder),
      .borderWidth = 1,
  };
}

CardPanelLook profilePanelLook() {
  CardPanelLook look = glassPanelLook();
  look.cornerRadius = 12;
  look.shadowRadius = 4;
  look.shadowOffset = {0, 1};
  return look;
}

std::optional<std::filesystem::path> remoteCatalogPhotoFile(
    const lumaro::platform::ResourceBundle& bundle, std::string_view resourceName) {
  return bundle.pathForResource(resourceName, "png");
}

}  // namespace kestrune
