#pragma once

// The transcript history's timeline and the pieces around it: a row per transcript or
// recording (the timeline marker, the time, the application, the text or the recording's
// length, and the row's buttons), a header per day that expands and collapses it, the
// playback-failure banner, the panel shown when there are no recent records, and the foot row
// that offers to delete everything. What they show is decided by the section model and the
// rows' presenter; every button goes to the section model. The time is drawn in the system
// font with digits of one width: the platform's rounded design has no face here. Main thread
// only.

#include <QWidget>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/Signal.h"
#include "Kestrune/settings_window/TranscriptHistoryPresentation.h"
#include "Kestrune/settings_window/views/TranscriptHistoryRowsPresenter.h"

class QLabel;
class QVBoxLayout;

namespace lumaro::viewkit {
class Button;
class SymbolImage;
class Text;
}  // namespace lumaro::viewkit

namespace kestrune {

class LocalizationStore;
class TranscriptApplicationIconImages;
class TranscriptHistorySectionModel;

// What every piece reads and calls; each outlives the pieces.
struct TranscriptTimelineContext {
  TranscriptHistorySectionModel& section;
  const LocalizationStore& texts;
  TranscriptApplicationIconImages& icons;
};

// One entry of the timeline: the marker column 28 wide (orange for a recording, the accent for
// a transcript), then the entry's line padded 9 above and below, and a divider below unless it
// is the last of its day.
class TranscriptEntryRow final : public QWidget {
 public:
  TranscriptEntryRow(TranscriptTimelineContext context, TranscriptHistoryEntry entry, bool isLast,
                     QWidget* parent = nullptr);

  // Shows the buttons as the player and the copied record now are.
  void refresh();

  const TranscriptHistoryEntry& entry() const { return entry_; }
  bool isLast() const { return isLast_; }
  // ---- Parts, for tests ----
  const std::vector<lumaro::viewkit::Button*>& buttons() const { return buttons_; }
  lumaro::viewkit::SymbolImage* buttonSymbol(std::size_t index) const { return symbols_[index]; }
  QWidget* divider() const { return divider_; }
  QWidget* marker() const { return marker_; }

 private:
  std::vector<TranscriptRowButton> presentedButtons() const;
  void press(TranscriptRowAction action);
  QWidget* makeLine();

  TranscriptTimelineContext context_;
  TranscriptHistoryEntry entry_;
  // The recording of a transcript's session, when it has one.
  std::optional<RecordingAssetManifest> recording_;
  bool isLast_;
  QWidget* marker_ = nullptr;
  QWidget* divider_ = nullptr;
  std::vector<lumaro::viewkit::Button*> buttons_;
  std::vector<lumaro::viewkit::SymbolImage*> symbols_;
  std::vector<TranscriptRowButton> shown_;
};

// A day's header: a plain button across the width (the chevron, the long date, a tertiary
// "·" and the count) over a divider. A click expands or collapses the day.
class TranscriptDayHeader final : public QWidget {
 public:
  // `onToggle` runs after the click, before the section changes the day.
  TranscriptDayHeader(TranscriptTimelineContext context, const TranscriptDayGroup& group,
                      bool isFirstItem, std::function<void()> onToggle, QWidget* parent = nullptr);

  // Shows the group as the section now has it.
  void refresh(const TranscriptDayGroup& group, bool isFirstItem);

  lumaro::viewkit::Button* button() const { return button_; }
  lumaro::viewkit::SymbolImage* chevron() const { return chevron_; }
  lumaro::viewkit::Text* title() const { return title_; }
  lumaro::viewkit::Text* count() const { return count_; }

 private:
  TranscriptTimelineContext context_;
  std::string dayKey_;
  lumaro::viewkit::Button* button_ = nullptr;
  lumaro::viewkit::SymbolImage* chevron_ = nullptr;
  lumaro::viewkit::Text* title_ = nullptr;
  lumaro::viewkit::Text* separator_ = nullptr;
  lumaro::viewkit::Text* count_ = nullptr;
};

// The section's timeline items in order, each kept across updates by its id. Entries that a
// header's click brings in or takes out fade and move in from the top over 0.18 s; changes
// made by new data or by the section's rules show at once.
class TranscriptTimeline final : public QWidget {
 public:
  explicit TranscriptTimeline(TranscriptTimelineContext context, QWidget* parent = nullptr);

  // Shows the section's items as they are now; the section's changes call it.
  void refresh();

  // The widgets of the items, in order, by the items' ids.
  std::vector<std::string> itemIDs() const;
  QWidget* itemWidget(const std::string& id) const;
  // Whether the widget of the item is fading in or out now.
  bool isAnimating(const std::string& id) const;

 private:
  void animate(QWidget* widget, bool entering);

  TranscriptTimelineContext context_;
  QVBoxLayout* layout_;
  std::vector<std::pair<std::string, QWidget*>> items_;
  // The next change comes from a header's click.
  bool animateNextChange_ = false;
  lumaro::Subscription changes_;
};

// Shown while the last playback failed: the orange warning, the failure's message and a close
// button that clears the failure.
class TranscriptPlaybackFailureBanner final : public QWidget {
 public:
  explicit TranscriptPlaybackFailureBanner(TranscriptTimelineContext context,
                                           QWidget* parent = nullptr);

  // Shows the section's failure, or hides itself without one; the section's changes call it.
  void refresh();

  lumaro::viewkit::Text* message() const { return message_; }
  lumaro::viewkit::Button* closeButton() const { return close_; }

 private:
  TranscriptTimelineContext context_;
  lumaro::viewkit::Text* message_ = nullptr;
  lumaro::viewkit::Button* close_ = nullptr;
  lumaro::Subscription changes_;
};

// The panel in place of the timeline when no day is shown.
class TranscriptNoRecentRecordsPanel final : public QWidget {
 public:
  explicit TranscriptNoRecentRecordsPanel(const LocalizationStore& texts,
                                          QWidget* parent = nullptr);
};

// The section's foot: what the history keeps, and while the archive or the recordings hold
// anything (whatever the timeline is filtered to), the button that asks to delete everything.
class TranscriptDeleteAllRow final : public QWidget {
 public:
  explicit TranscriptDeleteAllRow(TranscriptTimelineContext context, QWidget* parent = nullptr);

  // The section's changes call it.
  void refresh();

  lumaro::viewkit::Button* deleteAllButton() const { return deleteAll_; }

 private:
  TranscriptTimelineContext context_;
  lumaro::viewkit::Button* deleteAll_ = nullptr;
  lumaro::Subscription changes_;
};

}  // namespace kestrune
