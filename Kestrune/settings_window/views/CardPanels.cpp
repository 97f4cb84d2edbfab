#include "Kestrune/settings_window/views/CardPanels.h"

#include "Kestrune/settings_window/views/SettingsBuildingBlocksPresenter.h"
#include "ViewKit/Layout.h"

namespace kestrune {

using namespace lumaro::viewkit;

CardPanel::CardPanel(const CardPanelLook& look, QWidget* content, QWidget* parent)
    : Surface(parent), content_(content) {
  setSurfaceStyle({
      .cornerRadius = look.cornerRadius,
      .fills = {look.fill},
      .border = look.border,
      .borderWidth = look.borderWidth,
      .shadowColor = look.shadow,
      .shadowRadius = look.shadowRadius,
      .shadowOffset = look.shadowOffset,
  });
  Stack::vertical(this, 0, {}, Insets::all(look.contentInset)).add(content_);
}

GlassPanel::GlassPanel(QWidget* content, QWidget* parent)
    : CardPanel(glassPanelLook(), content, parent) {}

ProfilePanel::ProfilePanel(QWidget* content, QWidget* parent)
    : CardPanel(profilePanelLook(), content, parent) {}

}  // namespace kestrune
