#pragma once

// The binding editor's macro choices for one button and trigger: the title, the macro search
// field (which registers the mapping section's search while it is on screen and takes the find
// command's focus request), a sideways row of macro cards without indicators (a card binds its
// macro; the bound one is marked), and below them the manage-macros button, or a warning with
// that action when the bound macro no longer exists. Follows its source's changes: the search
// field stays (its focus and caret with it), the card row is built again only when the cards
// differ and the footer only when it does. Main thread only.

#include <QWidget>
#include <vector>

#include "Foundation/Signal.h"
#include "Kestrune/settings_window/SettingsWindowRecords.h"
#include "Kestrune/settings_window/ports/MappingEditorPorts.h"
#include "Kestrune/settings_window/views/MappingMacroChoicesPresenter.h"
#include "Kestrune/settings_window/views/MappingProfileToolbar.h"
#include "Kestrune/settings_window/views/ProfileSelectionButton.h"

class QScrollArea;

namespace lumaro::viewkit {
class Button;
}

namespace kestrune {

class NoticeInline;

// One macro's card.
class MappingMacroCard final : public SelectionTile {
 public:
  explicit MappingMacroCard(const MappingMacroCardLayout& card, QWidget* parent = nullptr);
  const MappingMacroCardLayout& card() const { return card_; }
  // As high as its content at its width.
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 private:
  MappingMacroCardLayout card_;
};

class MappingMacroChoices final : public QWidget {
 public:
  // The ports outlive the choices.
  MappingMacroChoices(MappingEditorPorts& ports, ShortcutEditingTarget target,
                      QWidget* parent = nullptr);
  ~MappingMacroChoices() override;

  // ---- The parts, for tests ----
  const MappingMacroChoicesLayout& shown() const { return shown_; }
  MappingTextField* searchField() const { return search_; }
  const std::vector<MappingMacroCard*>& cards() const { return cards_; }
  // One of the two is shown.
  lumaro::viewkit::Button* manageButton() const { return manage_; }
  NoticeInline* missingMacroWarning() const { return warning_; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void refresh();
  void rebuildCards();
  void rebuildFooter();
  void registerSearch(bool isRegistered);

  MappingEditorPorts& ports_;
  const ShortcutEditingTarget target_;
  MappingMacroChoicesLayout shown_;
  bool built_ = false;
  MappingTextField* search_;
  QScrollArea* cardRow_;
  QWidget* footer_;
  std::vector<MappingMacroCard*> cards_;
  lumaro::viewkit::Button* manage_ = nullptr;
  NoticeInline* warning_ = nullptr;
  lumaro::Subscription warningActionPressed_;
  bool registered_ = false;
  lumaro::Subscription following_;
  lumaro::Subscription focusRequests_;
};

}  // namespace kestrune
