#pragma once

// The applications page's right-hand side, over the page's ports. Main thread only.
//
// `ApplicationSectionCard`: the frame of the panel's three cards, its content in a column 10
// apart, 12 in from every edge, on a faintly filled rounded rectangle with a faint outline.
//
// `ApplicationFocusOption`: one focus strategy's selectable row, a check mark or an empty circle
// and its title, centred, in the accent colour and semibold when selected.
//
// `ApplicationBindingSection`: the remote buttons of the selected remote that open the profile,
// each a row leading to the mapping editor on that button and trigger, or the empty text; under
// a divider, the remove button, or while buttons still open the profile the text that says how
// many. While the profile's removal awaits confirmation the section keeps a window-modal dialog
// open, titled with the profile's name: its remove button removes the profile, any other way of
// closing it cancels the removal.
//
// `ApplicationDetailPanel`: the profile the page shows (the user's choice, else the first), on
// a glass panel: its name and location, the scope note, the focus card (the two focus options,
// the learning editor with the learn hint or the shortcut editor with the back button or the
// shortcut hint with the use button, and the test button), the scroll-region card and the
// bindings card. The editors of the shortcut, the learning and the scroll region are places
// filled by `ApplicationDetailPanelSlots`; the scroll-region card shows only with its editor. A
// choice that names no profile shows only the not-configured text. The panel is made anew for
// another profile and otherwise brought up to date in place, so the editors in its places keep
// their state.

#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include "Kestrune/remote_buttons/CustomApplicationProfile.h"
#include "Kestrune/settings_window/ports/ApplicationsPagePorts.h"
#include "Kestrune/settings_window/ports/ApplicationsPageRecords.h"
#include "Kestrune/settings_window/views/ProfileSelectionButton.h"
#include "Kestrune/settings_window/views/SettingsPageSlots.h"

namespace lumaro::viewkit {
class Button;
class SymbolImage;
class Text;
}  // namespace lumaro::viewkit

namespace kestrune {

class ApplicationDetailPanelSlots;

class ApplicationSectionCard final : public QWidget {
 public:
  explicit ApplicationSectionCard(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

class ApplicationFocusOption final : public SelectionTile {
 public:
  explicit ApplicationFocusOption(const std::string& title, QWidget* parent = nullptr);

  void setChosen(bool selected);
  lumaro::viewkit::SymbolImage* symbol() const { return symbol_; }
  lumaro::viewkit::Text* title() const { return title_; }

 private:
  lumaro::viewkit::SymbolImage* symbol_;
  lumaro::viewkit::Text* title_;
};

class ApplicationBindingSection final : public QWidget {
 public:
  // The ports outlive the section.
  explicit ApplicationBindingSection(ApplicationsPagePorts& ports, QWidget* parent = nullptr);
  ~ApplicationBindingSection() override;

  // Shows the profile's bindings and follows its removal's confirmation.
  void setProfile(const CustomApplicationProfile& profile);

  // The parts, for tests: one row per binding, in order.
  const std::vector<lumaro::viewkit::Button*>& rows() const { return rows_; }
  lumaro::viewkit::Text* emptyText() const { return empty_; }
  lumaro::viewkit::Text* blockedText() const { return blocked_; }
  lumaro::viewkit::Button* removeButton() const { return remove_; }
  // Open while the removal awaits confirmation.
  QMessageBox* confirmation() const { return confirmation_; }

 private:
  void showBindings(std::vector<ApplicationBindingRef> bindings);
  void followConfirmation();
  void closeConfirmation();

  ApplicationsPagePorts& ports_;
  CustomApplicationProfile profile_;
  std::optional<std::vector<ApplicationBindingRef>> shown_;
  QWidget* list_;
  std::vector<lumaro::viewkit::Button*> rows_;
  lumaro::viewkit::Text* empty_;
  lumaro::viewkit::Text* blocked_;
  lumaro::viewkit::Button* remove_;
  QPointer<QMessageBox> confirmation_;
};

class ApplicationDetailPanel final : public QWidget {
 public:
  // The ports and the slots outlive the panel.
  ApplicationDetailPanel(ApplicationsPagePorts& ports, ApplicationDetailPanelSlots& slots,
                         QWidget* parent = nullptr);

  // Reads the shown profile again.
  void refresh();

  // The parts, for tests; those of the profile's body are none while no profile is shown.
  lumaro::viewkit::Text* notConfiguredText() const { return notConfigured_; }
  QWidget* body() const { return body_; }
  lumaro::viewkit::Text* nameText() const { return name_; }
  lumaro::viewkit::Text* pathText() const { return path_; }
  ApplicationFocusOption* noneOption() const { return none_; }
  ApplicationFocusOption* recordedOption() const { return recorded_; }
  // The learning editor's place with the learn hint, the shortcut editor's with the back button,
  // and the shortcut hint with the use button.
  QWidget* learningPlace() const { return learningPlace_; }
  lumaro::viewkit::Text* learnHint() const { return learnHint_; }
  QWidget* shortcutPlace() const { return shortcutPlace_; }
  lumaro::viewkit::Button* backButton() const { return back_; }
  QWidget* shortcutHintPlace() const { return shortcutHintPlace_; }
  lumaro::viewkit::Button* useShortcutButton() const { return useShortcut_; }
  lumaro::viewkit::Button* testButton() const { return test_; }
  // What the slots put in the places; none while a place is empty or hidden.
  QWidget* shortcutEditor() const { return shortcutEditor_.widget; }
  QWidget* inputTargetLearning() const { return learning_.widget; }
  QWidget* scrollRegionEditor() const { return scrollRegion_.widget; }
  ApplicationBindingSection* bindingSection() const { return bindings_; }

 private:
  void makeBody();
  void showProfile();
  // Asks the slot for the place's widget when the place shows and has none; drops it when the
  // place hides.
  struct SlotPlace {
    QWidget* widget = nullptr;
    bool asked = false;
  };
  void fillPlace(QWidget* place, SlotPlace& filled, bool shown,
                 QWidget* (ApplicationDetailPanelSlots::*slot)(ApplicationsPagePorts&,
                                                               const CustomApplicationProfile&));

  ApplicationsPagePorts& ports_;
  ApplicationDetailPanelSlots& slots_;
  std::optional<CustomApplicationProfile> profile_;
  QWidget* content_;
  lumaro::viewkit::Text* notConfigured_;
  QWidget* body_ = nullptr;
  lumaro::viewkit::Text* name_ = nullptr;
  lumaro::viewkit::Text* path_ = nullptr;
  ApplicationFocusOption* none_ = nullptr;
  ApplicationFocusOption* recorded_ = nullptr;
  QWidget* learningPlace_ = nullptr;
  lumaro::viewkit::Text* learnHint_ = nullptr;
  QWidget* shortcutPlace_ = nullptr;
  lumaro::viewkit::Button* back_ = nullptr;
  QWidget* shortcutHintPlace_ = nullptr;
  lumaro::viewkit::Button* useShortcut_ = nullptr;
  lumaro::viewkit::Button* test_ = nullptr;
  SlotPlace shortcutEditor_;
  SlotPlace learning_;
  QWidget* scrollCard_ = nullptr;
  SlotPlace scrollRegion_;
  ApplicationBindingSection* bindings_ = nullptr;
};

}  // namespace kestrune
