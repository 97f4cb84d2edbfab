#pragma once

// The hold editor of one button: a header (the button's symbol and name with the hold tag, the
// hold save status and the clear button), the target line, a two-column grid of one card per
// offered hold mode (title, description, notes and blockers; selected as stored; a press stores
// its mode), the offer to clear a long press that blocks repeating the single click over its
// card's corner, the profile note, the status line of the stored mode and the single-click row
// (the rapid-press switch, or the help of a repeating action). Follows its source's changes: the
// save status row stays, the rest is built again from the presenter's layout only when that
// differs from the one shown. Every control acts through the editors' requests. Main thread
// only.

#include <QWidget>
#include <vector>

#include "Foundation/Signal.h"
#include "Kestrune/settings_window/ports/MappingEditorPorts.h"
#include "Kestrune/settings_window/views/MappingHoldEditorPresenter.h"
#include "Kestrune/settings_window/views/ProfileSelectionButton.h"

namespace lumaro::viewkit {
class Button;
class Text;
class Toggle;
}  // namespace lumaro::viewkit

namespace kestrune {

class MappingSaveStatusRow;

// One mode's card.
class MappingHoldOptionCardView final : public SelectionTile {
 public:
  explicit MappingHoldOptionCardView(const MappingHoldOptionCard& card, QWidget* parent = nullptr);
  const MappingHoldOptionCard& card() const { return card_; }

 private:
  MappingHoldOptionCard card_;
};

class MappingHoldEditorPanel final : public QWidget {
 public:
  // The ports outlive the panel, which takes the hold's save status row, already following the
  // button's hold, into its header.
  MappingHoldEditorPanel(MappingEditorPorts& ports, MappingSaveStatusRow* saveStatus,
                         RemoteButton button, bool profileUnsupported, QWidget* parent = nullptr);
  ~MappingHoldEditorPanel() override;

  // The parts of the layout shown, for tests; a part not shown is none.
  const MappingHoldEditorLayout& layout() const { return shown_; }
  const std::vector<MappingHoldOptionCardView*>& cards() const { return cards_; }
  lumaro::viewkit::Button* clearButton() const { return clear_; }
  lumaro::viewkit::Button* clearLongOffer() const { return clearLong_; }
  lumaro::viewkit::Text* statusLine() const { return status_; }
  lumaro::viewkit::Toggle* rapidPressSwitch() const { return rapidPress_; }
  lumaro::viewkit::Text* singleClickHelp() const { return singleClickHelp_; }
  MappingSaveStatusRow* saveStatus() const { return saveStatus_; }

 private:
  void refresh();
  void build();
  QWidget* header();
  QWidget* cardCell(const MappingHoldOptionCard& card);
  QWidget* rapidPressRow();

  MappingEditorPorts& ports_;
  const RemoteButton button_;
  const bool profileUnsupported_;
  MappingHoldEditorLayout shown_;
  QWidget* content_ = nullptr;
  std::vector<MappingHoldOptionCardView*> cards_;
  lumaro::viewkit::Button* clear_ = nullptr;
  lumaro::viewkit::Button* clearLong_ = nullptr;
  lumaro::viewkit::Text* status_ = nullptr;
  lumaro::viewkit::Toggle* rapidPress_ = nullptr;
  lumaro::viewkit::Text* singleClickHelp_ = nullptr;
  MappingSaveStatusRow* saveStatus_ = nullptr;
  lumaro::Subscription following_;
};

}  // namespace kestrune
