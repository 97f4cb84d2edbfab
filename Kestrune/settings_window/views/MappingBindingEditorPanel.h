#pragma once

// The binding editor panel of one button and trigger on the hardware mapping page: the header
// (the button's symbol and name, the trigger chip, the binding's save status and the red disable
// switch), then the trigger editor: one section per category the filter keeps (an action group
// with its header, its grid of cards in adaptive columns at least 148 points wide and 8 apart,
// and the focus-input controls; the macro list for the combinations; the inline shortcut editor
// after the custom shortcuts' group), the custom application target picker on its rounded fill,
// and the footnote. The macro list and the application picker are the owner's widgets. What is
// shown is MappingBindingEditorPresenter's; every control acts through the editors' requests.
// The panel follows its source's changes: the trigger editor is built again only when what it
// shows changes, and the inline shortcut editor and the owner's widgets stay in place (their
// focus and caret with them) while they are shown. Main thread only.

#include <QAbstractButton>
#include <QWidget>
#include <map>
#include <memory>

#include "Foundation/Signal.h"
#include "Kestrune/settings_window/SettingsWindowRecords.h"
#include "Kestrune/settings_window/ports/MappingEditorPorts.h"
#include "Kestrune/settings_window/views/MappingBindingEditorPresenter.h"

namespace lumaro::viewkit {
class Button;
class Text;
class Toggle;
}  // namespace lumaro::viewkit

namespace kestrune {

class InlineShortcutEditor;
class MappingSaveStatusRow;

// The parts of other editors that the panel shows, made by its owner: each returns a new widget
// following its own source, or none for an empty slot.
class MappingBindingEditorPanelParts {
 public:
  virtual ~MappingBindingEditorPanelParts() = default;
  // The macro list in the combinations section.
  virtual QWidget* macroList(const ShortcutEditingTarget& target) = 0;
  // The custom application target picker below the sections.
  virtual QWidget* customApplicationPicker(const ShortcutEditingTarget& target) = 0;
};

// One action card: the selection mark, the title cut at the end, on a rounded rectangle in the
// selected or plain look; its tooltip and accessibility label the help text. Disabled, it is
// faded and does not react.
class MappingActionCardButton final : public QAbstractButton {
 public:
  explicit MappingActionCardButton(QWidget* parent = nullptr);
  void setCard(const MappingActionCard& card);
  const MappingActionCard& card() const { return card_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  MappingActionCard card_;
};

class MappingBindingEditorPanel final : public QWidget {
 public:
  // The ports outlive the panel, which owns the parts and takes the binding's save status row,
  // already following the target, into its header.
  MappingBindingEditorPanel(MappingEditorPorts& ports,
                            std::unique_ptr<MappingBindingEditorPanelParts> parts,
                            MappingSaveStatusRow* saveStatus, ShortcutEditingTarget target,
                            QWidget* parent = nullptr);
  ~MappingBindingEditorPanel() override;

  // Shows the source's state now.
  void refresh();

  const MappingTriggerEditorLayout& shown() const { return shown_; }

  // ---- The parts, for tests; none while not shown ----
  QWidget* header() const { return header_; }
  lumaro::viewkit::Text* triggerChip() const { return triggerChip_; }
  MappingSaveStatusRow* saveStatus() const { return saveStatus_; }
  lumaro::viewkit::Toggle* disableSwitch() const { return switch_; }
  QWidget* triggerEditor() const { return editor_; }
  // A grid card, or the focus-input card.
  MappingActionCardButton* card(ButtonAction action) const;
  lumaro::viewkit::Button* customShortcutsButton() const { return customShortcutsButton_; }
  lumaro::viewkit::Button* adaptationLink() const { return adaptationLink_; }
  InlineShortcutEditor* shortcutEditor() const { return shortcutEditor_; }
  QWidget* macroList() const { return macroList_; }
  QWidget* applicationPicker() const { return applicationPicker_; }
  lumaro::viewkit::Text* footnote() const { return footnote_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void rebuildEditor();
  QWidget* makeGroup(const MappingActionGroup& group, QWidget* parent);
  MappingActionCardButton* makeCard(const MappingActionCard& card, QWidget* parent);
  void tintSwitch();

  MappingEditorPorts& ports_;
  std::unique_ptr<MappingBindingEditorPanelParts> parts_;
  const ShortcutEditingTarget target_;
  MappingTriggerEditorLayout shown_;
  bool built_ = false;

  QWidget* header_;
  lumaro::viewkit::Text* triggerChip_;
  MappingSaveStatusRow* saveStatus_;
  QWidget* switchFill_;
  lumaro::viewkit::Toggle* switch_;
  QWidget* editor_;
  std::map<ButtonAction, MappingActionCardButton*> cards_;
  lumaro::viewkit::Button* customShortcutsButton_ = nullptr;
  lumaro::viewkit::Button* adaptationLink_ = nullptr;
  InlineShortcutEditor* shortcutEditor_ = nullptr;
  QWidget* macroList_ = nullptr;
  QWidget* applicationPicker_ = nullptr;
  lumaro::viewkit::Text* footnote_ = nullptr;
  lumaro::Subscription following_;
};

}  // namespace kestrune
