#pragma once

// The transcript history section of the transcripts page and the pieces it is made of. What
// they show is decided by the section model and the history's presenter; every button goes to
// the section model. Main thread only.
//
// `TranscriptApplicationSwitcher`: the strip (the all-applications button 166 wide, a divider
// 42 high, then the applications' buttons 158 wide in a row that scrolls sideways without
// indicators) or the grid (every button filling adaptive columns 142 to 220 wide, 8 apart). A
// button is one click target: a 32-point icon tile, the name over the count, each on one line;
// the chosen one lies on the accent at 12 % and carries the selected trait. While the strip
// shows, a newly chosen application's button glides to the strip's centre in 0.18 s; flipping
// between strip and grid eases the height over the same time.
//
// `TranscriptHistoryHeaderRow`: the title (the chosen application's name, else all records)
// over its count, then the toggle between strip and grid and, while an application is chosen,
// the button that asks to delete its history.
//
// `TranscriptHistoryEmptyStateView`: the symbol over the text of an empty archive, or of a history
// that is switched off, centred in at least 116 points.
//
// `TranscriptHistorySectionView`: the header, switcher, playback banner and the no-recent panel
// or the timeline, else the empty state; then the foot row. Coming on screen it asks the section
// to reload; while a deletion waits it shows the window-modal confirmation, whose answer the
// section carries out.

#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/Signal.h"
#include "Kestrune/settings_window/views/TranscriptHistoryPresenter.h"
#include "Kestrune/settings_window/views/TranscriptHistoryTimeline.h"

class QAbstractAnimation;
class QPropertyAnimation;

namespace lumaro::viewkit {
class AdaptiveGrid;
class Button;
class ScrollView;
class SymbolImage;
class Text;
}  // namespace lumaro::viewkit

namespace kestrune {

class TranscriptApplicationSwitcher final : public QWidget {
 public:
  explicit TranscriptApplicationSwitcher(TranscriptTimelineContext context,
                                         QWidget* parent = nullptr);

  // Shows the section's applications and choice; the section's changes call it.
  void refresh();

  bool showsGrid() const { return grid_ != nullptr; }
  // The all-applications button first, then one per application in the section's order.
  const std::vector<lumaro::viewkit::Button*>& buttons() const { return buttons_; }
  lumaro::viewkit::Text* nameText(std::size_t index) const { return parts_[index].name; }
  lumaro::viewkit::Text* countText(std::size_t index) const { return parts_[index].count; }
  // The strip's parts, while it shows.
  QWidget* stripDivider() const { return divider_; }
  lumaro::viewkit::ScrollView* stripScrollView() const { return scroll_; }
  // The grid, while it shows.
  lumaro::viewkit::AdaptiveGrid* grid() const { return grid_; }
  // The strip's glide to a button, while it runs.
  QAbstractAnimation* scrollAnimation() const;
  // The height's easing after a flip, while it runs.
  QAbstractAnimation* flipAnimation() const;

 private:
  struct ButtonParts {
    lumaro::viewkit::Button* button = nullptr;
    lumaro::viewkit::Text* name = nullptr;
    lumaro::viewkit::Text* count = nullptr;
    // The all-applications button's symbol and its tile.
    lumaro::viewkit::SymbolImage* symbol = nullptr;
    QWidget* tile = nullptr;
  };
  void rebuild(bool expanded);
  lumaro::viewkit::Button* makeButton(const TranscriptApplicationButton& shown, bool fills);
  void present(ButtonParts& parts, const TranscriptApplicationButton& shown);
  void scrollToCentre(const std::string& applicationKey);
  void animateFlip(int fromHeight);

  TranscriptTimelineContext context_;
  TranscriptSwitcherScroll scrolling_;
  // What the buttons were made for.
  std::optional<bool> builtExpanded_;
  std::vector<std::optional<std::string>> builtKeys_;
  std::vector<TranscriptApplicationButton> shown_;
  QWidget* body_ = nullptr;
  QWidget* divider_ = nullptr;
  lumaro::viewkit::ScrollView* scroll_ = nullptr;
  lumaro::viewkit::AdaptiveGrid* grid_ = nullptr;
  std::vector<lumaro::viewkit::Button*> buttons_;
  std::vector<ButtonParts> parts_;
  QPointer<QPropertyAnimation> scrollAnimation_;
  QPointer<QPropertyAnimation> flipAnimation_;
  lumaro::Subscription changes_;
};

class TranscriptHistoryHeaderRow final : public QWidget {
 public:
  explicit TranscriptHistoryHeaderRow(TranscriptTimelineContext context, QWidget* parent = nullptr);

  // The section's changes call it.
  void refresh();

  lumaro::viewkit::Text* title() const { return title_; }
  lumaro::viewkit::Text* count() const { return count_; }
  lumaro::viewkit::Button* toggleButton() const { return toggle_; }
  lumaro::viewkit::Text* toggleTitle() const { return toggleTitle_; }
  lumaro::viewkit::SymbolImage* toggleSymbol() const { return toggleSymbol_; }
  lumaro::viewkit::Button* deleteApplicationButton() const { return deleteApplication_; }

 private:
  TranscriptTimelineContext context_;
  lumaro::viewkit::Text* title_ = nullptr;
  lumaro::viewkit::Text* count_ = nullptr;
  lumaro::viewkit::Button* toggle_ = nullptr;
  lumaro::viewkit::Text* toggleTitle_ = nullptr;
  lumaro::viewkit::SymbolImage* toggleSymbol_ = nullptr;
  lumaro::viewkit::Button* deleteApplication_ = nullptr;
  std::optional<TranscriptDeletionRequest> deleteRequest_;
  lumaro::Subscription changes_;
};

class TranscriptHistoryEmptyStateView final : public QWidget {
 public:
  explicit TranscriptHistoryEmptyStateView(const LocalizationStore& texts,
                                           QWidget* parent = nullptr);

  // Shows the state of a history switched on or off.
  void setHistoryEnabled(bool historyEnabled);

  lumaro::viewkit::SymbolImage* symbol() const { return symbol_; }
  lumaro::viewkit::Text* text() const { return text_; }

 private:
  const LocalizationStore& texts_;
  lumaro::viewkit::SymbolImage* symbol_ = nullptr;
  lumaro::viewkit::Text* text_ = nullptr;
};

class TranscriptHistorySectionView final : public QWidget {
 public:
  explicit TranscriptHistorySectionView(TranscriptTimelineContext context,
                                        QWidget* parent = nullptr);
  ~TranscriptHistorySectionView() override;

  // Shows the section as it is now; the section's changes call it.
  void refresh();

  QWidget* historyContent() const { return historyContent_; }
  TranscriptHistoryHeaderRow* header() const { return header_; }
  TranscriptApplicationSwitcher* switcher() const { return switcher_; }
  TranscriptPlaybackFailureBanner* banner() const { return banner_; }
  TranscriptNoRecentRecordsPanel* noRecentPanel() const { return noRecent_; }
  TranscriptTimeline* timeline() const { return timeline_; }
  TranscriptHistoryEmptyStateView* emptyState() const { return empty_; }
  TranscriptDeleteAllRow* deleteAllRow() const { return deleteAll_; }
  // The confirmation of the waiting deletion, while it shows.
  QMessageBox* deletionAlert() const { return alert_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void followDeletionRequest();

  TranscriptTimelineContext context_;
  QWidget* historyContent_ = nullptr;
  TranscriptHistoryHeaderRow* header_ = nullptr;
  TranscriptApplicationSwitcher* switcher_ = nullptr;
  TranscriptPlaybackFailureBanner* banner_ = nullptr;
  TranscriptNoRecentRecordsPanel* noRecent_ = nullptr;
  TranscriptTimeline* timeline_ = nullptr;
  QWidget* emptyHolder_ = nullptr;
  TranscriptHistoryEmptyStateView* empty_ = nullptr;
  TranscriptDeleteAllRow* deleteAll_ = nullptr;
  QPointer<QMessageBox> alert_;
  bool onScreen_ = false;
  lumaro::Subscription changes_;
};

}  // namespace kestrune
