#pragma once

// What the transcripts page and its history section show, decided without Qt: the page's
// header texts and switches; the section's pieces and its empty state; the header row with
// its title, count and delete-application button; the application switcher's toggle, its
// buttons (which is selected, names, counts, order) and when the strip scrolls; and the
// confirmation alert for each deletion, its texts and what its buttons do. Functions over the
// section's state; main queue, like the section and the text store they read.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Kestrune/settings_window/TranscriptHistoryPresentation.h"

namespace kestrune {

class LocalizationStore;
class TranscriptHistorySectionModel;

struct TranscriptDeletionAlertKeys {
  std::string_view title;
  // For an application, a format with one text placeholder, the application's name.
  std::string_view message;
  friend bool operator==(const TranscriptDeletionAlertKeys&,
                         const TranscriptDeletionAlertKeys&) = default;
};

struct TranscriptDeletionAlert {
  std::string title;
  std::string message;
  // The destructive button, which carries out the deletion.
  std::string deleteButton;
  std::string cancelButton;
  friend bool operator==(const TranscriptDeletionAlert&, const TranscriptDeletionAlert&) = default;
};

TranscriptDeletionAlertKeys deletionAlertKeys(const TranscriptDeletionRequest& request);
TranscriptDeletionAlert deletionAlert(const TranscriptDeletionRequest& request,
                                      const LocalizationStore& texts);

enum class TranscriptDeletionAlertAnswer { confirm, cancel };

// Closes the section's alert: confirming carries out the waiting deletion once, cancelling
// (Escape included) does nothing more; either way the request is cleared. Without a waiting
// request nothing happens.
void answerDeletionAlert(TranscriptHistorySectionModel& section,
                         TranscriptDeletionAlertAnswer answer);

// ---- The transcripts page ----

// Space around the page's content.
inline constexpr double kTranscriptsPageContentPadding = 22;

struct TranscriptsPageTexts {
  std::string title;
  // Gives way in a narrow window, on at most two lines.
  std::string privacyNote;
  std::string keepTranscriptsSwitch;
  std::string keepRecordingsSwitch;
  friend bool operator==(const TranscriptsPageTexts&, const TranscriptsPageTexts&) = default;
};
TranscriptsPageTexts transcriptsPageTexts(const LocalizationStore& texts);

// ---- The history section ----

// Which pieces the section shows now.
struct TranscriptHistorySectionLayout {
  // The header, switcher and timeline; else the empty state.
  bool showsHistoryContent = false;
  // The playback failure's banner under the switcher.
  bool showsPlaybackBanner = false;
  // The no-recent-records panel in place of the timeline, whose days are all out of view.
  bool showsNoRecentPanel = false;
  friend bool operator==(const TranscriptHistorySectionLayout&,
                         const TranscriptHistorySectionLayout&) = default;
};
TranscriptHistorySectionLayout transcriptHistorySectionLayout(
    const TranscriptHistorySectionModel& section);

// The section's empty state, by whether transcripts are kept.
struct TranscriptHistoryEmptyState {
  std::string_view symbol;
  std::string_view textKey;
  friend bool operator==(const TranscriptHistoryEmptyState&,
                         const TranscriptHistoryEmptyState&) = default;
};
TranscriptHistoryEmptyState transcriptHistoryEmptyState(bool historyEnabled);
// Its least height.
inline constexpr double kTranscriptHistoryEmptyStateMinimumHeight = 116;

// The header row over the switcher.
struct TranscriptHistoryHeader {
  // The chosen application's name, else the all-records title.
  std::string title;
  // Its count, else the count of every application's entries in view.
  std::string countText;
  // What the delete-application button asks to delete; the button shows only while set, that
  // is while an application is chosen.
  std::optional<TranscriptDeletionRequest> deleteApplication;
  std::string deleteApplicationTitle;
};
TranscriptHistoryHeader transcriptHistoryHeader(const TranscriptHistorySectionModel& section);

// ---- The application switcher ----

// The length of the toggle's and the strip's scroll animations, ease-in-out.
inline constexpr double kTranscriptSwitcherAnimationSeconds = 0.18;
// The buttons' widths in the strip; in the grid they fill columns of 142 to 220.
inline constexpr double kAllApplicationsButtonStripWidth = 166;
inline constexpr double kApplicationButtonStripWidth = 158;
inline constexpr double kApplicationGridColumnMinimumWidth = 142;
inline constexpr double kApplicationGridColumnMaximumWidth = 220;

// The header's toggle between the strip and the grid.
struct TranscriptSwitcherToggle {
  std::string title;
  std::string_view symbol;
  friend bool operator==(const TranscriptSwitcherToggle&,
                         const TranscriptSwitcherToggle&) = default;
};
TranscriptSwitcherToggle transcriptSwitcherToggle(bool isExpanded, const LocalizationStore& texts);

// One button of the switcher.
struct TranscriptApplicationButton {
  // What choosing it stores as the selection: none for all applications.
  std::optional<std::string> applicationKey;
  // The application's icon; empty for the all-applications button, which shows
  // `kAllApplicationsSymbol`, and for an application without one.
  std::string bundleIdentifier;
  std::string name;
  // The number alone.
  std::string countText;
  // The count with its wording, also spoken.
  std::string accessibilityValue;
  // Drawn in the accent, and carries the selected trait.
  bool isSelected = false;
  friend bool operator==(const TranscriptApplicationButton&,
                         const TranscriptApplicationButton&) = default;
};
inline constexpr std::string_view kAllApplicationsSymbol = "square.grid.2x2.fill";

// The all-applications button, then one per application in the section's order. The first is
// selected while nothing is stored, an application's while it is the active one; a stored key
// naming no application selects none.
std::vector<TranscriptApplicationButton> transcriptApplicationButtons(
    const TranscriptHistorySectionModel& section);

// Stores the button's choice, as pressing it does.
void chooseApplication(TranscriptHistorySectionModel& section,
                       const TranscriptApplicationButton& button);

// When the strip brings a button to its centre: only while the strip shows, and only when the
// active application changes to another one. Its first showing, a change made in the grid and
// choosing all applications leave the strip where it is.
class TranscriptSwitcherScroll {
 public:
  explicit TranscriptSwitcherScroll(std::optional<std::string> activeKey)
      : activeKey_(std::move(activeKey)) {}
  // The active key as the section now has it; gives the key whose button to centre, if any.
  std::optional<std::string> activeKeyChanged(const std::optional<std::string>& activeKey,
                                              bool stripShows);

 private:
  std::optional<std::string> activeKey_;
};

}  // namespace kestrune
