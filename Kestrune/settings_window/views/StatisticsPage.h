#pragma once

// The statistics page. Main thread only; each part reads the page's source again whenever it
// announces a change (once a turn after the settings store, the view's state or the language
// changed) and makes its rows anew only when what they show changed.
//
// `StatisticsRankingPanel`: the heading, then the presses by action (titles on one line) and by
// button (titles wrapping), each its label and either the empty text or its first ten rows, a
// divider between shown rows; a row is its rank mark (the accent for the first three), its title,
// its count with digits of one width and the unit while there is one.
//
// `StatisticsCalendarPanel`: the heading and the hint (at most two lines, at most 160 wide) on
// one baseline, the heatmap of the calendar's days, and while a day is picked the box with its
// date and the button to the transcripts page, at the trailing edge on the control background.
// While on screen the calendar role follows the minute and the lists (it reloads them as the
// panel appears).
//
// `StatisticsVoiceSessionPanel`: the label, then the empty text or the first ten sessions as
// rows that open the transcripts page, a divider between shown rows, then the link to the
// transcripts page, always shown.
//
// `StatisticsPageContent`: the four summary cards over the two columns: the ranking panel on
// the left, the calendar panel over the voice-session panel on the right, 14 apart, each panel
// on a profile card.

#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/Signal.h"
#include "Kestrune/settings/UsageStatistics.h"
#include "Kestrune/settings_window/StatisticsPresentation.h"
#include "Kestrune/settings_window/ports/StatisticsPagePorts.h"
#include "Kestrune/settings_window/views/SettingsPageSlots.h"

namespace lumaro::viewkit {
class Button;
class Text;
}  // namespace lumaro::viewkit

namespace kestrune {

class ProfileMetricCard;
class StatisticsHeatmap;

class StatisticsRankingPanel final : public QWidget {
 public:
  explicit StatisticsRankingPanel(StatisticsPagePorts& ports, QWidget* parent = nullptr);

  void refresh();

  // The section of the presses by button.
  QWidget* buttonSection() const { return buttonSection_; }

 private:
  struct Shown {
    std::vector<StatisticsRankingEntry> actions;
    std::vector<StatisticsRankingEntry> buttons;
    std::optional<std::string> unit;
    std::string locale;
    friend bool operator==(const Shown&, const Shown&) = default;
  };
  void rebuild();

  StatisticsPagePorts& ports_;
  std::optional<Shown> shown_;
  QWidget* body_ = nullptr;
  QWidget* buttonSection_ = nullptr;
  lumaro::Subscription changed_;
};

class StatisticsCalendarPanel final : public QWidget {
 public:
  explicit StatisticsCalendarPanel(StatisticsPagePorts& ports, QWidget* parent = nullptr);
  ~StatisticsCalendarPanel() override;

  void refresh();

  lumaro::viewkit::Text* hint() const { return hint_; }
  StatisticsHeatmap* heatmap() const { return heatmap_; }
  // The picked day's box, shown while a day is picked.
  QWidget* detailBox() const { return detailBox_; }
  lumaro::viewkit::Text* detailDate() const { return detailDate_; }
  lumaro::viewkit::Button* openReflectionsButton() const { return openReflections_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  StatisticsPagePorts& ports_;
  lumaro::viewkit::Text* title_ = nullptr;
  lumaro::viewkit::Text* hint_ = nullptr;
  StatisticsHeatmap* heatmap_ = nullptr;
  QWidget* detailRow_ = nullptr;
  QWidget* detailBox_ = nullptr;
  lumaro::viewkit::Text* detailDate_ = nullptr;
  lumaro::viewkit::Button* openReflections_ = nullptr;
  lumaro::viewkit::Text* openReflectionsTitle_ = nullptr;
  bool onScreen_ = false;
  lumaro::Subscription changed_;
};

class StatisticsVoiceSessionPanel final : public QWidget {
 public:
  explicit StatisticsVoiceSessionPanel(StatisticsPagePorts& ports, QWidget* parent = nullptr);

  void refresh();

  // One per shown session, in order.
  const std::vector<lumaro::viewkit::Button*>& rows() const { return rows_; }
  lumaro::viewkit::Button* viewAllButton() const { return viewAll_; }

 private:
  struct Shown {
    std::vector<VoiceSessionUsageRecord> sessions;
    std::string locale;
    friend bool operator==(const Shown&, const Shown&) = default;
  };
  void rebuild();

  StatisticsPagePorts& ports_;
  std::optional<Shown> shown_;
  QWidget* body_ = nullptr;
  std::vector<lumaro::viewkit::Button*> rows_;
  lumaro::viewkit::Button* viewAll_ = nullptr;
  lumaro::Subscription changed_;
};

class StatisticsPageContent final : public QWidget {
 public:
  explicit StatisticsPageContent(StatisticsPagePorts& ports, QWidget* parent = nullptr);

  void refresh();

  // In the order of the view's summary figures.
  const std::vector<ProfileMetricCard*>& cards() const { return cards_; }
  StatisticsRankingPanel* rankingPanel() const { return ranking_; }
  StatisticsCalendarPanel* calendarPanel() const { return calendar_; }
  StatisticsVoiceSessionPanel* voiceSessionPanel() const { return voice_; }

 private:
  StatisticsPagePorts& ports_;
  std::vector<ProfileMetricCard*> cards_;
  StatisticsRankingPanel* ranking_ = nullptr;
  StatisticsCalendarPanel* calendar_ = nullptr;
  StatisticsVoiceSessionPanel* voice_ = nullptr;
  lumaro::Subscription changed_;
};

// The page's title as the header and the content above, for the window's frame.
SettingsFramedPage makeStatisticsPage(StatisticsPagePorts& ports);

}  // namespace kestrune
