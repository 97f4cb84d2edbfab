#pragma once

// What the transcripts page's widgets read and ask for: the two switches of its header, the
// state of its history section (made for the page while it is shown) and what the section draws
// with. Adapted once by TranscriptsPageAdapter inside SettingsView. Main queue only.

#include <memory>

#include "Foundation/Signal.h"

namespace kestrune {

class LocalizationStore;
class SettingsVisualRenderingPolicy;
class TranscriptApplicationIconCache;
class TranscriptHistorySectionModel;

// The page's two switches, each bound to its own setting.
enum class TranscriptsPageSwitch { keepTranscripts, keepRecordings };

class TranscriptsPageSource {
 public:
  virtual ~TranscriptsPageSource() = default;

  // Raised a main-queue turn after the switches or the language may have changed.
  virtual lumaro::Signal<>& changed() = 0;
  virtual bool switchIsOn(TranscriptsPageSwitch which) const = 0;
  // A history section's state over the transcripts and recordings, fresh for each page; the
  // page owns it while it is shown, and it announces its own changes.
  virtual std::unique_ptr<TranscriptHistorySectionModel> makeHistorySection() const = 0;
};

class TranscriptsPageRequests {
 public:
  virtual ~TranscriptsPageRequests() = default;

  // A switch of the header flipped.
  virtual void setSwitch(TranscriptsPageSwitch which, bool isOn) = 0;
};

struct TranscriptsPagePorts {
  TranscriptsPageSource& source;
  TranscriptsPageRequests& requests;
  const LocalizationStore& texts;
  // Where the history section finds the applications' icons.
  const TranscriptApplicationIconCache& applications;
  // Whether the section's container draws as glass.
  const SettingsVisualRenderingPolicy& renderingPolicy;
};

}  // namespace kestrune
