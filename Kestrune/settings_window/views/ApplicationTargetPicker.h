#pragma once

// The custom application target picker of a binding, in the binding editor's application slot:
// the title, a grid of as many columns of at least 150 points as fit (8 apart both ways) holding
// one profile selection row per custom application and, last, the add button; then the bound
// application's status line with the link to its configuration, or "not configured". A row names
// its profile as the binding's application; the add button runs the open panel; the link opens
// the applications page. Follows the applications page's source. Main thread only.

#include <QWidget>
#include <vector>

#include "Foundation/Signal.h"
#include "Kestrune/settings_window/SettingsWindowRecords.h"
#include "Kestrune/settings_window/ports/ApplicationsPagePorts.h"
#include "Kestrune/settings_window/views/ApplicationTargetPickerPresenter.h"

namespace lumaro::viewkit {
class Button;
class Text;
}  // namespace lumaro::viewkit

namespace kestrune {

class ProfileSelectionButton;

class ApplicationTargetPicker final : public QWidget {
 public:
  // The ports outlive the picker.
  ApplicationTargetPicker(ApplicationsPagePorts& ports, const ShortcutEditingTarget& target,
                          QWidget* parent = nullptr);

  // The parts, for tests.
  const std::vector<ProfileSelectionButton*>& cards() const { return cards_; }
  lumaro::viewkit::Button* addButton() const { return add_; }
  lumaro::viewkit::Text* status() const { return status_; }
  // Shown only while the bound profile exists.
  lumaro::viewkit::Button* configureLink() const { return configure_; }
  int columnCount() const { return columns_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void refresh();
  void placeGrid();

  ApplicationsPagePorts& ports_;
  ShortcutEditingTarget target_;
  QWidget* grid_;
  std::vector<ProfileSelectionButton*> cards_;
  lumaro::viewkit::Button* add_;
  lumaro::viewkit::Text* status_;
  lumaro::viewkit::Button* configure_;
  ApplicationTargetPickerLayout shown_;
  bool hasShown_ = false;
  int columns_ = 0;
  lumaro::Subscription following_;
};

}  // namespace kestrune
