// The application's object graph on the simulated host, Qt-free: where its stores keep their
// files and what it builds over the host.

#include "Kestrune/app/Application.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "Foundation/dispatch/VirtualMainQueue.h"
#include "Foundation/files/Files.h"
#include "Kestrune/app/CoordinatorDependencies.h"
#include "Kestrune/app/DeveloperModeRunner.h"
#include "Kestrune/app/Host.h"
#include "Kestrune/app/LinuxHost.h"
#include "Kestrune/chromecast_driver/K4T4TChromecastFeature.h"
#include "Kestrune/diagnostics/AppLogger.h"
#include "Kestrune/notices/NoticeCenter.h"
#include "Kestrune/settings/AppSettings.h"
#include "Kestrune/voice_session/RecordingAssetStore.h"
#include "Kestrune/voice_session/TranscriptArchiveStore.h"
#include "Platform/calendar/Calendar.h"
#include "Platform/defaults/UserDefaults.h"
#include "tests/support/FileHelpers.h"
#include "tests/support/PlainTextLog.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/VirtualWorkQueueSet.h"

namespace kestrune {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// The Chromecast facade's native input, which these tests never reach.
class ApplicationTestsNativeInput final : public ChromecastNativeInput {
 public:
  bool prepareNativeInput(const std::vector<std::uint64_t>&) override { return false; }
  void restoreNativeInput() override {}
};

class ApplicationTest : public testing::Test {
 protected:
  // A process that asks for the simulated host in the temporary folder, with no log key, so
  // that the log is plain text.
  lumaro::platform::ProcessEnvironment process() const {
    lumaro::platform::ProcessEnvironment process;
    process.arguments = {"/opt/k4t4t/Kestrune"};
    process.processId = 4242;
    process.variables = {{"KESTRUNE_HOST", "sim"},
                         {"XDG_STATE_HOME", (folder_ / "state").string()},
                         {"LUMARO_DIAGNOSTIC_PUBLIC_KEY_BASE64", ""}};
    return process;
  }
  fs::path log() const { return folder_ / "state/k4t4t/sim-host/Logs/k4t4t/runtime.log"; }

  lumaro::test::TemporaryFolder folder_;
};

TEST_F(ApplicationTest, theSettingsStoreKeepsItsValuesInTheHostsDefaults) {
  lumaro::VirtualMainQueue queue;
  const fs::path domain = folder_ / "state/k4t4t/sim-host/Preferences/com.fernwick.k4t4t.plist";
  {
    auto host = makeHost(queue, process(), {});
    ASSERT_TRUE(host.has_value());
    Application application(std::move(*host), lumaro::threadWorkQueues(), [] {});
    EXPECT_TRUE(application.settings().preferences().openMainWindowAtLaunch.get());
    application.settings().preferences().openMainWindowAtLaunch = false;
  }
  EXPECT_TRUE(fs::exists(domain));
  auto host = makeHost(queue, process(), {});
  ASSERT_TRUE(host.has_value());
  Application restarted(std::move(*host), lumaro::threadWorkQueues(), [] {});
  EXPECT_FALSE(restarted.settings().preferences().openMainWindowAtLaunch.get());
}

TEST_F(ApplicationTest, theNoticeCentreKeepsItsSeenOnceKeysInTheStandardDefaults) {
  lumaro::VirtualMainQueue queue;
  Notice tip;
  tip.title = "Saved as a profile";
  tip.seenKey = "notice.seen.mapping_profile_saved";
  tip.dismissal = Notice::Automatic{2.0};
  {
    auto host = makeHost(queue, process(), {});
    ASSERT_TRUE(host.has_value());
    Application application(std::move(*host), lumaro::threadWorkQueues(), [] {});
    application.notices().show(tip);
    ASSERT_TRUE(application.notices().current());
    EXPECT_TRUE(application.standardDefaults().boolean(*tip.seenKey));
    queue.advance(lumaro::fromSeconds(2));
    EXPECT_FALSE(application.notices().current());
  }
  auto host = makeHost(queue, process(), {});
  ASSERT_TRUE(host.has_value());
  Application restarted(std::move(*host), lumaro::threadWorkQueues(), [] {});
  restarted.notices().show(tip);
  EXPECT_FALSE(restarted.notices().current());
}

// An unreadable preferences file reset every setting without a word, and a save that failed
// lost the session's changes silently: each is logged with its reason, and told once per run.
TEST_F(ApplicationTest, settingsThatWereResetOrCannotBeSavedAreToldOncePerRun) {
  const fs::path preferences = folder_ / "state/k4t4t/sim-host/Preferences";
  const fs::path domain = preferences / "com.fernwick.k4t4t.plist";
  // The notices' texts from the string tables of the source tree.
  auto withTexts = [this] {
    auto environment = process();
    environment.variables["KESTRUNE_RESOURCE_ROOT"] =
        (lumaro::test::sourceRoot() / "Kestrune/resources").string();
    return environment;
  };
  auto titles = [](const Application& application) {
    const auto& current = const_cast<Application&>(application).notices().current();
    return current ? current->title : std::string();
  };
  {
    // Cut short: kept aside, and the settings start from their defaults.
    fs::create_directories(preferences);
    lumaro::test::writeText(domain, "<?xml version=\"1.0\"?><plist><dict><key>openMain");
    lumaro::VirtualMainQueue queue;
    auto host = makeHost(queue, withTexts(), {});
    ASSERT_TRUE(host.has_value());
    Application application(std::move(*host), lumaro::threadWorkQueues(), [] {});
    queue.advance(lumaro::Duration{});
    ASSERT_TRUE(application.notices().current());
    EXPECT_EQ(application.notices().current()->tier, NoticeTier::warning);
    EXPECT_EQ(titles(application), "Settings were reset");
    EXPECT_TRUE(fs::exists(preferences / "com.fernwick.k4t4t.plist.corrupt"));
  }
  fs::remove_all(preferences);
  {
    // A file in the folder's place: the folder can be neither read nor made, and stays a file.
    lumaro::test::writeText(preferences, "not a folder");
    lumaro::VirtualMainQueue queue;
    auto host = makeHost(queue, withTexts(), {});
    ASSERT_TRUE(host.has_value());
    Application application(std::move(*host), lumaro::threadWorkQueues(), [] {});
    queue.advance(lumaro::Duration{});
    EXPECT_EQ(titles(application), "Settings were reset");
    application.settings().preferences().openMainWindowAtLaunch = false;
    queue.advance(lumaro::fromSeconds(1));
    ASSERT_TRUE(application.notices().current());
    EXPECT_EQ(application.notices().current()->tier, NoticeTier::error);
    EXPECT_EQ(titles(application), "Settings could not be saved");
    // Told once: the next failing save is logged only.
    application.notices().dismiss(std::nullopt);
    application.settings().preferences().openMainWindowAtLaunch = true;
    queue.advance(lumaro::fromSeconds(1));
    EXPECT_FALSE(application.notices().current());
    EXPECT_TRUE(fs::is_regular_file(preferences));
  }
  const Lines logged = lumaro::test::plainTextLogMessages(log());
  Lines storage;
  std::copy_if(logged.begin(), logged.end(), std::back_inserter(storage),
               [](const std::string& line) { return line.starts_with("SETTINGS STORAGE "); });
  ASSERT_GE(storage.size(), 4u) << ::testing::PrintToString(logged);
  EXPECT_EQ(storage[0],
            "SETTINGS STORAGE load_failed domain=com.fernwick.k4t4t reason=unreadable_file "
            "kept_aside=com.fernwick.k4t4t.plist.corrupt");
  EXPECT_EQ(storage[1],
            "SETTINGS STORAGE load_failed domain=com.fernwick.k4t4t reason=lock_failed "
            "error_domain=NSPOSIXErrorDomain error_code=20");
  EXPECT_EQ(storage[2],
            "SETTINGS STORAGE save_failed domain=com.fernwick.k4t4t reason=write_failed "
            "error_domain=NSPOSIXErrorDomain error_code=20");
}

// Another process cut the settings file short while the application held its settings: the
// copy in memory is the good one. The cut file is set aside and logged, nothing is said to be
// reset, and the settings are written back whole, so the next start finds every one of them.
TEST_F(ApplicationTest, aSettingsFileCutShortWhileRunningIsSetAsideAndTheSettingsWrittenBack) {
  const fs::path preferences = folder_ / "state/k4t4t/sim-host/Preferences";
  const fs::path domain = preferences / "com.fernwick.k4t4t.plist";
  const fs::path aside = preferences / "com.fernwick.k4t4t.plist.corrupt";
  const auto stored = [&] {
    const auto bytes = lumaro::readFile(domain).value_or(lumaro::Bytes{});
    return std::string(bytes.begin(), bytes.end());
  };
  std::string before;
  lumaro::Uuid remote;
  {
    lumaro::VirtualMainQueue queue;
    auto host = makeHost(queue, process(), {});
    ASSERT_TRUE(host.has_value());
    Application application(std::move(*host), lumaro::threadWorkQueues(), [] {});
    AppSettings& settings = application.settings();
    settings.voiceAudio().voiceKeyMode = VoiceKeyMode::rightOption;
    settings.preferences().openMainWindowAtLaunch = false;
    ASSERT_TRUE(settings.profiles().selectedRemoteProfileID.get().has_value());
    remote = *settings.profiles().selectedRemoteProfileID.get();
    ASSERT_TRUE(application.standardDefaults().synchronize().has_value());
    before = stored();
    ASSERT_GT(before.size(), 200u);

    fs::resize_file(domain, 200);
    // As the application does when it quits: the discard reads the settings and meets the file.
    settings.onboarding().discardOnboardingVoiceTrial();
    queue.advance(lumaro::Duration{});
    EXPECT_FALSE(application.notices().current());
    EXPECT_EQ(settings.voiceAudio().voiceKeyMode.get(), VoiceKeyMode::rightOption);
    EXPECT_EQ(application.standardDefaults().string("voiceKeyMode"), "right_option");
  }
  EXPECT_EQ(stored(), before);
  EXPECT_EQ(lumaro::readFile(aside).value_or(lumaro::Bytes{}).size(), 200u);
  {
    lumaro::VirtualMainQueue queue;
    auto host = makeHost(queue, process(), {});
    ASSERT_TRUE(host.has_value());
    Application restarted(std::move(*host), lumaro::threadWorkQueues(), [] {});
    AppSettings& settings = restarted.settings();
    EXPECT_EQ(settings.voiceAudio().voiceKeyMode.get(), VoiceKeyMode::rightOption);
    EXPECT_FALSE(settings.preferences().openMainWindowAtLaunch.get());
    EXPECT_EQ(settings.profiles().selectedRemoteProfileID.get(), remote);
    EXPECT_EQ(settings.profiles().remoteDeviceProfiles.get().size(), 1u);
  }
  const Lines logged = lumaro::test::plainTextLogMessages(log());
  Lines storage;
  std::copy_if(logged.begin(), logged.end(), std::back_inserter(storage),
               [](const std::string& line) { return line.starts_with("SETTINGS STORAGE "); });
  EXPECT_EQ(storage, (Lines{"SETTINGS STORAGE load_failed domain=com.fernwick.k4t4t "
                            "reason=unreadable_file kept_aside=com.fernwick.k4t4t.plist.corrupt"}));
}

// The agent configuration command runs beside the application and must change nothing it cannot
// read: over a settings file cut short it says so and leaves the file where it was, so that the
// next launch sets it aside and tells the user as it always has.
TEST_F(ApplicationTest, theAgentCommandLeavesUnreadableSettingsForTheNextLaunch) {
  const fs::path domain = folder_ / "state/k4t4t/sim-host/Preferences/com.fernwick.k4t4t.plist";
  const fs::path aside = domain.parent_path() / "com.fernwick.k4t4t.plist.corrupt";
  {
    lumaro::VirtualMainQueue queue;
    auto host = makeHost(queue, process(), {});
    ASSERT_TRUE(host.has_value());
    Application application(std::move(*host), lumaro::threadWorkQueues(), [] {});
    application.settings().preferences().openMainWindowAtLaunch = false;
  }
  ASSERT_GT(fs::file_size(domain), 200u);
  fs::resize_file(domain, 200);
  const auto contents = [](const fs::path& path) {
    const auto bytes = lumaro::readFile(path).value_or(lumaro::Bytes{});
    return std::string(bytes.begin(), bytes.end());
  };
  const std::string cut = contents(domain);

  const lumaro::VirtualClock clock;
  const std::pair<Lines, std::string> runs[] = {
      {{"--agent-configure", "--verify"}, "failed: settings_unreadable\n"},
      {{"--agent-configure", "--json"},
       R"({"status":"failed","reason":"settings_unreadable","candidates":[],"remaining":[]})"
       "\n"},
  };
  for (const auto& [arguments, printed] : runs) {
    SCOPED_TRACE(arguments.back());
    DeveloperModeRunner runner(clock, process(), {});
    testing::internal::CaptureStdout();
    EXPECT_EQ(runner.runAgentConfiguration(arguments), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), printed);
    EXPECT_EQ(contents(domain), cut);
    EXPECT_FALSE(fs::exists(aside));
  }
  {
    lumaro::VirtualMainQueue queue;
    auto host = makeHost(queue, process(), {});
    ASSERT_TRUE(host.has_value());
    Application application(std::move(*host), lumaro::threadWorkQueues(), [] {});
    EXPECT_TRUE(application.settings().preferences().openMainWindowAtLaunch.get());
    EXPECT_EQ(contents(aside), cut);
  }
  const Lines logged = lumaro::test::plainTextLogMessages(log());
  Lines told;
  std::copy_if(logged.begin(), logged.end(), std::back_inserter(told), [](const auto& line) {
    return line.starts_with("ONBOARDING AI_CONFIG outcome=") ||
           line.starts_with("SETTINGS STORAGE ");
  });
  EXPECT_EQ(told, (Lines{"ONBOARDING AI_CONFIG outcome=failed reason=settings_unreadable "
                         "control_source=unknown tool=unknown",
                         "ONBOARDING AI_CONFIG outcome=failed reason=settings_unreadable "
                         "control_source=unknown tool=unknown",
                         "SETTINGS STORAGE load_failed domain=com.fernwick.k4t4t "
                         "reason=unreadable_file kept_aside=com.fernwick.k4t4t.plist.corrupt"}));
}

// A run of the agent configuration command or of a screenshot mode that was killed leaves a
// whole copy of the settings in its throw-away suite. The application's start removes those
// older than a minute, and keeps a younger one (another run's, in progress).
TEST_F(ApplicationTest, theStartSweepsTheSuitesThatKilledRunsLeft) {
  const fs::path preferences = folder_ / "state/k4t4t/sim-host/Preferences";
  lumaro::VirtualMainQueue queue;
  const auto place = [&](const std::string& name, double ageSeconds) {
    lumaro::test::writeText(preferences / name, "<plist version=\"1.0\"><dict/></plist>");
    lumaro::test::setModificationDate(preferences / name,
                                      queue.clock().now().addingSeconds(-ageSeconds));
  };
  place("com.fernwick.k4t4t.agent-stage.0B7C3A9E-5D21-4F6A-9C8B-1E2D3F4A5B6C.plist", 120);
  place("Kestrune.SettingsScreenshot.6A1F0C2D-3B4E-4A5F-8E7D-9C0B1A2D3E4F.plist", 120);
  place("Kestrune.OnboardingScreenshot.D4C3B2A1-0F9E-4D8C-B7A6-958473625140.plist", 120);
  place("Kestrune.SettingsScreenshot.1C2D3E4F-5A6B-4C7D-8E9F-0A1B2C3D4E5F.plist", 10);

  auto host = makeHost(queue, process(), {});
  ASSERT_TRUE(host.has_value());
  Application application(std::move(*host), lumaro::threadWorkQueues(), [] {});
  EXPECT_EQ(lumaro::test::namesIn(preferences),
            Lines{"Kestrune.SettingsScreenshot.1C2D3E4F-5A6B-4C7D-8E9F-0A1B2C3D4E5F.plist"});
}

TEST_F(ApplicationTest, theLocalStoresKeepTheirFilesInTheSupportFolderAndDeleteIntoTheTrash) {
  lumaro::VirtualMainQueue queue;
  auto host = makeHost(queue, process(), {});
  ASSERT_TRUE(host.has_value());
  Application application(std::move(*host), lumaro::threadWorkQueues(), [] {});
  const fs::path home = folder_ / "state/k4t4t/sim-host";
  const fs::path support = home / "Application Support/k4t4t";
  EXPECT_EQ(application.transcriptArchive().rootDirectoryURL(), support / "Transcripts/v1");
  EXPECT_EQ(application.recordingAssets().rootDirectoryURL(), support / "Recordings/v1");

  const auto calendar = lumaro::platform::Calendar::gregorian("UTC").value();
  const auto draft = application.recordingAssets().begin(
      *lumaro::Uuid::parse("3F2504E0-4F89-11D3-9A0C-0305E82C3301"), lumaro::Date{0},
      UsageEventSource::unknown, calendar);
  ASSERT_TRUE(draft);
  ASSERT_TRUE(application.recordingAssets().discard(*draft));
  EXPECT_FALSE(fs::exists(draft->directoryURL));
  EXPECT_TRUE(
      fs::exists(*application.host().paths.trash / "files" / draft->directoryURL.filename()));
}

TEST_F(ApplicationTest, theChromecastFacadeIsTheDriversWithTheBundlesCandidateFlag) {
  using lumaro::platform::PropertyList;
  struct Case {
    const char* name;
    lumaro::platform::PropertyListDictionary info;
    bool candidate;
  };
  const Case cases[] = {
      {"absent", {}, false},
      {"a string", {{"K4T4THCICandidate", PropertyList("true")}}, false},
      {"false", {{"K4T4THCICandidate", PropertyList(false)}}, false},
      {"true", {{"K4T4THCICandidate", PropertyList(true)}}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    lumaro::VirtualMainQueue queue;
    auto host = makeHost(queue, process(), lumaro::platform::BundleInformation(c.info));
    ASSERT_TRUE(host.has_value());
    Application application(std::move(*host), lumaro::threadWorkQueues(), [] {});
    lumaro::test::VirtualWorkQueueSet queues(queue.virtualClock());
    ApplicationTestsNativeInput nativeInput;
    const auto facade = makeChromecastFeature(application, queues.factory(), nativeInput);
    ASSERT_NE(dynamic_cast<K4T4TChromecastFeature*>(facade.get()), nullptr);
    EXPECT_EQ(facade->hasK4HCICandidate(), c.candidate);
    ASSERT_FALSE(queues.labels().empty());
    EXPECT_EQ(queues.labels().front(), "com.fernwick.k4t4t.k4.hci");
  }
}

}  // namespace
}  // namespace kestrune
