#pragma once

// The transcripts page. Its header is one row: the page title at its full width, the privacy
// note (at most two lines, the one part that gives way in a narrow window), a gap of at least
// 16 and the two switches at their natural size, keeping transcripts and keeping recordings,
// each bound to its own setting. Its content holds the transcript history section in the glass
// container; the content owns the section's state and the icons the section draws, for as long
// as the page is shown, and showing it is the section coming on screen. Both read their texts
// again whenever the page's source announces a change (a change of language among others). Main
// thread only.

#include <QWidget>
#include <memory>

#include "Foundation/Signal.h"
#include "Kestrune/settings_window/ports/TranscriptsPagePorts.h"
#include "Kestrune/settings_window/views/SettingsPageSlots.h"

namespace lumaro::viewkit {
class Text;
class Toggle;
}  // namespace lumaro::viewkit

namespace kestrune {

class PageHeader;
class TranscriptApplicationIconImages;
class TranscriptHistorySectionModel;
class TranscriptHistorySectionView;

class TranscriptsPageHeader final : public QWidget {
 public:
  explicit TranscriptsPageHeader(TranscriptsPagePorts& ports, QWidget* parent = nullptr);

  // Reads the texts and the switches again; the source's announced changes call it.
  void refresh();

  PageHeader* title() const { return title_; }
  lumaro::viewkit::Text* privacyNote() const { return note_; }
  lumaro::viewkit::Toggle* keepTranscriptsSwitch() const { return keepTranscripts_; }
  lumaro::viewkit::Toggle* keepRecordingsSwitch() const { return keepRecordings_; }

 private:
  TranscriptsPagePorts& ports_;
  PageHeader* title_ = nullptr;
  lumaro::viewkit::Text* note_ = nullptr;
  lumaro::viewkit::Toggle* keepTranscripts_ = nullptr;
  lumaro::viewkit::Text* keepTranscriptsLabel_ = nullptr;
  lumaro::viewkit::Toggle* keepRecordings_ = nullptr;
  lumaro::viewkit::Text* keepRecordingsLabel_ = nullptr;
  lumaro::Subscription changed_;
};

class TranscriptsPageContent final : public QWidget {
 public:
  explicit TranscriptsPageContent(TranscriptsPagePorts& ports, QWidget* parent = nullptr);
  // Ends the section's widgets before the state they observe.
  ~TranscriptsPageContent() override;

  TranscriptHistorySectionModel& section() { return *section_; }
  TranscriptHistorySectionView* sectionView() const { return view_; }

 private:
  std::unique_ptr<TranscriptHistorySectionModel> section_;
  std::unique_ptr<TranscriptApplicationIconImages> icons_;
  QWidget* container_ = nullptr;
  TranscriptHistorySectionView* view_ = nullptr;
  lumaro::Subscription changed_;
};

// The header and content above, for the window's frame.
SettingsFramedPage makeTranscriptsPage(TranscriptsPagePorts& ports);

}  // namespace kestrune
