#pragma once

// The transcript history's section over a recording coordinator, the simulated workspace and a
// virtual main queue in US English, with builders of transcripts and recordings around a fixed
// now.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Log.h"
#include "Foundation/dispatch/VirtualMainQueue.h"
#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/settings_window/TranscriptApplicationIconCache.h"
#include "Kestrune/settings_window/TranscriptHistorySectionModel.h"
#include "Platform/pasteboard/sim/SimPasteboard.h"
#include "Platform/text/LocaleFormats.h"
#include "Platform/text/NumericCollator.h"
#include "Platform/workspace/sim/SimWorkspace.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/settings/SettingsStoreFixture.h"
#include "tests/support/settings_window/RecordingSettingsTranscriptsCoordinator.h"

namespace kestrune::test {

using lumaro::Date;
using lumaro::Uuid;

// 2026-12-12 09:05 UTC.
inline const Date kNow = Date::fromUnixSeconds(1797066300);
inline constexpr double kDay = 86400;

inline Uuid session(std::string_view text) {
  return *Uuid::parse(text);
}
// A session whose text begins with the digit.
inline Uuid sessionNumbered(int number) {
  char text[37];
  std::snprintf(text, sizeof text, "%08X-0000-4000-8000-000000000000", number);
  return session(text);
}

inline TranscriptRecord transcript(Uuid sessionID, std::string key, Date endedAt,
                                   std::string day = "2026-12-12", std::string name = "Notes",
                                   std::string bundle = "") {
  TranscriptRecord record;
  record.id =
      sessionNumbered(0x7000000 + static_cast<int>(endedAt.secondsSinceReferenceDate) % 0xFFFFFF);
  record.sessionID = sessionID;
  record.endedAt = endedAt;
  record.startedAt = endedAt.addingSeconds(-5);
  record.localDateKey = std::move(day);
  record.timeZoneIdentifier = "Asia/Shanghai";
  record.applicationKey = std::move(key);
  record.applicationName = std::move(name);
  record.bundleIdentifier = std::move(bundle);
  record.originalTranscript = "hello";
  return record;
}

inline RecordingAssetManifest recording(Uuid sessionID, std::optional<std::string> key,
                                        Date endedAt, std::string day = "2026-12-12") {
  RecordingAssetManifest manifest;
  manifest.id =
      sessionNumbered(0x9000000 + static_cast<int>(endedAt.secondsSinceReferenceDate) % 0xFFFFFF);
  manifest.sessionID = sessionID;
  manifest.endedAt = endedAt;
  manifest.startedAt = endedAt.addingSeconds(-5);
  manifest.localDateKey = std::move(day);
  manifest.applicationKey = std::move(key);
  return manifest;
}

// A section over the services, as the transcripts page makes one.
inline std::unique_ptr<TranscriptHistorySectionModel> makeTranscriptHistorySection(
    SettingsTranscriptsCoordinator& coordinator, const AppSettings& settings,
    const LocalizationStore& texts, lumaro::VirtualMainQueue& queue, TranscriptHistoryShared shared,
    lumaro::platform::Pasteboard& pasteboard) {
  return std::make_unique<TranscriptHistorySectionModel>(
      TranscriptHistorySectionModel::Services{.coordinator = coordinator,
                                              .voiceAudio = settings.voiceAudio(),
                                              .texts = texts,
                                              .mainQueue = queue,
                                              .clock = queue.clock(),
                                              .shared = shared,
                                              .pasteboard = pasteboard});
}

// A section over a recording coordinator, the simulated workspace and a virtual main queue in
// US English, now 2026-12-12 09:05 UTC.
class TranscriptHistorySectionFixture : public ::testing::Test {
 protected:
  TranscriptHistorySectionFixture() { queue.virtualClock().setNow(kNow); }

  TranscriptHistorySectionModel& section() {
    if (!section_) {
      section_ =
          makeTranscriptHistorySection(coordinator, *settings, texts, queue, shared, pasteboard);
    }
    return *section_;
  }
  std::vector<std::string> displayFailures() const {
    return log.linesStartingWith("TRANSCRIPT HISTORY");
  }
  void settle() { queue.runDue(); }
  void dropSection() { section_.reset(); }

  std::vector<std::string> calls;
  test::RecordingSettingsTranscriptsCoordinator coordinator{calls};
  test::SettingsDomain domain;
  std::unique_ptr<AppSettings> settings = domain.load();
  LocalizationStore texts{
      *settings,
      *lumaro::platform::ResourceBundle::open(lumaro::test::sourceRoot() / "Kestrune/resources"),
      [] { return std::vector<std::string>{"en_US"}; }};
  lumaro::VirtualMainQueue queue;
  lumaro::platform::LocaleFormats formats{"UTC"};
  lumaro::platform::SimWorkspace workspace;
  TranscriptApplicationIconCache applicationLocations{workspace};
  const std::vector<std::string> english{"en"};
  lumaro::platform::text::NumericCollator collator{english};
  TranscriptHistoryShared shared{formats, applicationLocations, collator};
  lumaro::platform::SimPasteboard pasteboard;
  lumaro::ScopedLogCapture log;

 private:
  std::unique_ptr<TranscriptHistorySectionModel> section_;
};

}  // namespace kestrune::test
