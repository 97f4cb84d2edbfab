// Staging, committing, rolling back and verifying a configuration, on a simulated Mac whose
// settings are property-list files that Python's plistlib reads independently: what a committed
// domain holds, that a run leaves no staging suite and no backup behind, that a failure at any
// step puts the domain back as it was, that the next run undoes an interrupted one only while
// nothing else has written the domain, and that verify reads without writing.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <regex>
#include <span>
#include <string>
#include <vector>

#include "Foundation/Log.h"
#include "Foundation/json/JsonText.h"
#include "Kestrune/settings/OnboardingSettingsStore.h"
#include "Kestrune/settings/VoiceAudioSettingsStore.h"
#include "tests/Kestrune/agent_configuration/AgentConfigurationTestDesk.h"
#include "tests/support/FailingFileWriter.h"
#include "tests/support/FileHelpers.h"

namespace kestrune::test {
namespace {

namespace fs = std::filesystem;
using lumaro::platform::PropertyList;
using lumaro::platform::PropertyListDictionary;
using Result = AgentConfigurationResult;
using Status = AgentConfigurationResult::Status;

constexpr std::string_view kBackupKey = AgentConfigurationCommand::kBackupKey;
constexpr const char* kPendingKey = "onboarding.agentConfigurationPending";
const std::vector<std::string> kOnlyTheDomainFile{std::string(kApplicationDomain) + ".plist"};

// The plan configure stages for Doubao on a Xiaomi remote, and its gesture's raw value.
OnboardingVoicePairingPlan doubaoOnXiaomiPlan() {
  return *OnboardingVoicePairingPlan::resolve(OnboardingVoiceTool::doubao,
                                              OnboardingControlSource::xiaomiRemote, std::nullopt,
                                              std::nullopt, /*forceFunctionKey=*/true);
}
std::string doubaoOnXiaomiGesture() {
  return std::string(lumaro::toRaw(doubaoOnXiaomiPlan().binding.gestureMode));
}

// A Mac ready for a configure run: one Xiaomi remote seen over HID, the Doubao input method
// current and the BlackHole driver installed, with onboarding completed before.
void prepareForDoubaoOnXiaomi(AgentConfigurationDesk& desk) {
  desk.storeDomain(
      domainWith({seenOverHid(1, XiaomiRemoteModel::rc001)}, std::nullopt,
                 [](AppSettings& settings) { settings.onboarding().completeOnboarding(); }));
  desk.installDoubao(/*current=*/true);
  desk.addOutputDevice("BlackHole2ch_UID", "BlackHole 2ch");
}

Result committedDoubaoOnXiaomi(std::vector<std::string> missing = {}) {
  const bool granted = missing.empty();
  missing.insert(missing.begin(), "real_voice_test");
  return {.status = granted ? Status::configured : Status::permissionRequired,
          .reason = granted ? std::nullopt : std::optional<std::string>("permissions"),
          .controlSource = "xiaomi_remote",
          .voiceTool = "doubao",
          .gesture = doubaoOnXiaomiGesture(),
          .remaining = std::move(missing)};
}

Result failedDoubaoOnXiaomi(std::string reason) {
  return {.status = Status::failed,
          .reason = std::move(reason),
          .controlSource = "xiaomi_remote",
          .voiceTool = "doubao",
          .gesture = doubaoOnXiaomiGesture()};
}

// Records the files written, and writes them.
class RecordingFileWriter final : public lumaro::FileWriter {
 public:
  lumaro::Expected<void, lumaro::FileError> writeAtomically(const fs::path& path,
                                                            std::span<const std::uint8_t> contents,
                                                            mode_t mode) override {
    written.push_back(path.filename().string());
    return lumaro::writeFileAtomically(path, contents, mode);
  }
  std::vector<std::string> written;
};

TEST(AgentConfigurationStaging, CommitsTheVoiceTestAndLeavesNoTrace) {
  RecordingFileWriter writer;
  AgentConfigurationDesk desk(&writer);
  prepareForDoubaoOnXiaomi(desk);
  desk.permissions = {lumaro::platform::BluetoothAuthorization::denied, true, false};

  EXPECT_EQ(desk.configure(), committedDoubaoOnXiaomi({"bluetooth", "accessibility"}));
  desk.settle();

  EXPECT_EQ(desk.plistlib({kPendingKey, "onboarding.step", "onboarding.completedVersion",
                           "onboarding.controlSource", "onboarding.voiceTool", "voiceKeyMode",
                           "selectedAudioDeviceUID", std::string(kBackupKey)}),
            "onboarding.agentConfigurationPending bool True\n"
            "onboarding.step str voiceTest\n"
            "onboarding.completedVersion int 0\n"
            "onboarding.controlSource str xiaomi_remote\n"
            "onboarding.voiceTool str doubao\n"
            "voiceKeyMode str fn\n"
            "selectedAudioDeviceUID str BlackHole2ch_UID\n"
            "onboarding.agent_configuration_backup absent\n");
  const std::string staged = desk.plistlib({"onboarding.stagedVoiceBinding"});
  const std::string prefix = "onboarding.stagedVoiceBinding bytes ";
  ASSERT_EQ(staged.substr(0, prefix.size()), prefix) << staged;
  EXPECT_EQ(lumaro::json::decodeText<VoiceToolUserBinding>(staged.substr(prefix.size())),
            doubaoOnXiaomiPlan().binding);

  // The stage was a suite of its own, stored under a fresh UUID, and is gone.
  const std::regex stageFile(
      R"(com\.fernwick\.k4t4t\.agent-stage\.[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}\.plist)");
  EXPECT_EQ(
      std::ranges::count_if(writer.written,
                            [&](const auto& name) { return std::regex_match(name, stageFile); }),
      1);
  EXPECT_EQ(desk.preferenceFiles(), kOnlyTheDomainFile);

  // Verify sees what configure reported, and changes nothing.
  desk.keepDomainCopy();
  auto verified = committedDoubaoOnXiaomi({"bluetooth", "accessibility"});
  verified.reason = std::nullopt;
  EXPECT_EQ(desk.verify(), verified);
  desk.permissions = {lumaro::platform::BluetoothAuthorization::allowedAlways, true, true};
  EXPECT_EQ(desk.verify(), committedDoubaoOnXiaomi());
  desk.settle();
  EXPECT_EQ(desk.cmpWithDomainCopy(), "identical\n");
}

TEST(AgentConfigurationStaging, CommitsTheMigratedSettingsOfAnOlderVersion) {
  // Before the registry of profiles, the one remote was stored by its peripheral identifier.
  const std::string peripheral = "C0FFEE00-1234-4ABC-8DEF-0123456789AB";
  AgentConfigurationDesk desk;
  desk.storeDomain({{"peripheralIdentifier", PropertyList(peripheral)}});
  desk.installDoubao(/*current=*/true);
  desk.addOutputDevice("Dunsalo2ch_UID", "Dunsalo 2ch");

  EXPECT_EQ(desk.configure(), committedDoubaoOnXiaomi());
  desk.settle();
  const auto profiles = desk.plistlib({"remoteDeviceProfiles"});
  EXPECT_NE(profiles.find("\"bluetoothIdentifier\":\"" + peripheral + "\""), std::string::npos)
      << profiles;
  EXPECT_EQ(desk.plistlib({kPendingKey, "selectedAudioDeviceUID"}),
            "onboarding.agentConfigurationPending bool True\n"
            "selectedAudioDeviceUID str Dunsalo2ch_UID\n");
}

TEST(AgentConfigurationStaging, AStageThatCannotBeStoredChangesNothing) {
  lumaro::test::FailingFileWriter failing;
  AgentConfigurationDesk desk(&failing);
  prepareForDoubaoOnXiaomi(desk);
  desk.keepDomainCopy();

  EXPECT_EQ(desk.configure(), failedDoubaoOnXiaomi("write"));
  desk.settle();
  EXPECT_GT(failing.attempts(), 0);
  EXPECT_EQ(desk.cmpWithDomainCopy(), "identical\n");
  EXPECT_EQ(desk.preferenceFiles(), kOnlyTheDomainFile);
  EXPECT_EQ(desk.plistlib({std::string(kBackupKey), kPendingKey}),
            "onboarding.agent_configuration_backup absent\n"
            "onboarding.agentConfigurationPending absent\n");
}

TEST(AgentConfigurationStaging, AStagingSuiteThatCannotBeMadeChangesNothing) {
  // The suite's name, the domain's with ".agent-stage." and a UUID, is too long for a file.
  AgentConfigurationDesk desk;
  desk.applicationDomain = "com.fernwick." + std::string(150, 'k');
  prepareForDoubaoOnXiaomi(desk);
  desk.keepDomainCopy();

  auto expected = failedDoubaoOnXiaomi("staging_defaults");
  expected.gesture = std::nullopt;
  EXPECT_EQ(desk.configure(), expected);
  desk.settle();
  EXPECT_EQ(desk.cmpWithDomainCopy(), "identical\n");
  EXPECT_EQ(desk.preferenceFiles(), std::vector<std::string>{desk.domainFile().filename()});
}

TEST(AgentConfigurationStaging, AFailedCommitPutsTheDomainBack) {
  struct Case {
    const char* name;
    std::function<void(FaultyDefaultsBackend&)> fault;
    std::vector<std::string> logged;
  };
  const Case cases[] = {
      {"backupNotStored",
       [](FaultyDefaultsBackend& backend) { backend.failSynchronize(kApplicationDomain, 1); },
       {}},
      {"replacementNotStored",
       [](FaultyDefaultsBackend& backend) { backend.failSynchronize(kApplicationDomain, 2); },
       {}},
      {"replacementLosesThePendingFlag",
       [](FaultyDefaultsBackend& backend) {
         backend.loseOnReplacement(kApplicationDomain, kPendingKey);
       },
       {}},
      // The restored domain cannot be stored either: said, and left to the backend, which
      // stores it when it next can.
      {"restoreNotStoredAtFirst",
       [](FaultyDefaultsBackend& backend) {
         backend.failSynchronize(kApplicationDomain, 2);
         backend.failSynchronize(kApplicationDomain, 3);
       },
       {"ONBOARDING AI_CONFIG outcome=rollback_failed reason=write"}},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    AgentConfigurationDesk desk;
    prepareForDoubaoOnXiaomi(desk);
    const auto before = desk.storedDomain();
    testCase.fault(desk.defaults);
    lumaro::ScopedLogCapture log;

    EXPECT_EQ(desk.configure(), failedDoubaoOnXiaomi("commit"));
    EXPECT_EQ(log.linesStartingWith("ONBOARDING AI_CONFIG"), testCase.logged);
    desk.settle();
    EXPECT_EQ(desk.storedDomain(), before);
    EXPECT_EQ(desk.preferenceFiles(), kOnlyTheDomainFile);
  }
}

TEST(AgentConfigurationStaging, TheNextRunUndoesAnInterruptedReplacementOnlyWhileNothingChanged) {
  const auto domain =
      domainWith({seenOverHid(1, XiaomiRemoteModel::rc001)}, std::nullopt,
                 [](AppSettings& settings) { settings.onboarding().completeOnboarding(); });
  const auto withBackupOf = [](PropertyListDictionary values,
                               const PropertyListDictionary& backup) {
    values.insert_or_assign(std::string(kBackupKey), PropertyList(backup));
    return values;
  };
  auto written = domain;
  written.insert_or_assign("customMappingEnabled", PropertyList(true));
  auto asReal = domain;
  asReal.insert_or_assign("onboarding.completedVersion", PropertyList(1.0));
  struct Case {
    const char* name;
    PropertyListDictionary stored;
    int failedSynchronize;  // 0: none
    std::vector<std::string> logged;
    PropertyListDictionary left;
  };
  const Case cases[] = {
      {"stoppedBeforeTheReplacement",
       withBackupOf(domain, domain),
       0,
       {"ONBOARDING AI_CONFIG outcome=rollback reason=interrupted"},
       domain},
      {"theApplicationWroteSince",
       withBackupOf(written, domain),
       0,
       {"ONBOARDING AI_CONFIG outcome=rollback_skipped reason=domain_changed"},
       written},
      {"anIntegerBecameAReal",
       withBackupOf(asReal, domain),
       0,
       {"ONBOARDING AI_CONFIG outcome=rollback_skipped reason=domain_changed"},
       asReal},
      {"theRestoreCannotBeStoredAtFirst",
       withBackupOf(domain, domain),
       1,
       {"ONBOARDING AI_CONFIG outcome=rollback reason=interrupted",
        "ONBOARDING AI_CONFIG outcome=rollback_failed reason=write"},
       domain},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    AgentConfigurationDesk desk;
    desk.storeDomain(testCase.stored);
    if (testCase.failedSynchronize > 0) {
      desk.defaults.failSynchronize(kApplicationDomain, testCase.failedSynchronize);
    }
    lumaro::ScopedLogCapture log;

    // The run goes on after the recovery, here as far as the missing audio device.
    EXPECT_EQ(desk.configure(), (Result{.status = Status::notFound,
                                        .reason = "audio_device",
                                        .controlSource = "xiaomi_remote",
                                        .voiceTool = "other",
                                        .remaining = {"audio_device"}}));
    EXPECT_EQ(log.linesStartingWith("ONBOARDING AI_CONFIG"), testCase.logged);
    desk.settle();
    EXPECT_EQ(desk.storedDomain(), testCase.left);
  }
}

TEST(AgentConfigurationStaging, VerifyRequiresACompleteStagedConfigurationAndWritesNothing) {
  const auto plan = doubaoOnXiaomiPlan();
  // The domain as a committed run leaves it, then changed by `change`.
  const auto staged = [&](const std::function<void(AppSettings&)>& change) {
    auto values = domainWith({seenOverHid(1, XiaomiRemoteModel::rc001)}, std::nullopt,
                             [&](AppSettings& settings) {
                               settings.onboarding().setOnboardingControlSource(plan.controlSource);
                               settings.onboarding().setOnboardingVoiceTool(plan.binding.tool);
                               settings.onboarding().beginOnboardingVoiceTrial(plan);
                               settings.voiceAudio().selectedAudioDeviceUID = "BlackHole2ch_UID";
                               settings.onboarding().setOnboardingStep(OnboardingStep::voiceTest);
                               change(settings);
                             });
    values.insert_or_assign(kPendingKey, PropertyList(true));
    return values;
  };
  const Result missing{.status = Status::failed, .reason = "staged_configuration_missing"};
  struct Case {
    const char* name;
    PropertyListDictionary stored;
    Result expected;
  };
  const Case cases[] = {
      {"staged",
       staged([](AppSettings&) {}),
       {.status = Status::configured,
        .controlSource = "xiaomi_remote",
        .voiceTool = "doubao",
        .gesture = doubaoOnXiaomiGesture(),
        .remaining = {"real_voice_test"}}},
      {"atAnotherStep", staged([](AppSettings& settings) {
         settings.onboarding().setOnboardingStep(OnboardingStep::controls);
       }),
       missing},
      {"withAnotherVoiceKey", staged([](AppSettings& settings) {
         settings.voiceAudio().voiceKeyMode = VoiceKeyMode::rightCommand;
       }),
       missing},
      {"withoutADevice",
       staged([](AppSettings& settings) { settings.voiceAudio().selectedAudioDeviceUID = ""; }),
       missing},
      // Without the pending flag loading undoes the trial, as the application's would; verify
      // sees that without writing it.
      {"withoutThePendingFlag",
       [&] {
         auto values = staged([](AppSettings&) {});
         values.erase(kPendingKey);
         return values;
       }(),
       missing},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    AgentConfigurationDesk desk;
    desk.storeDomain(testCase.stored);
    desk.keepDomainCopy();
    EXPECT_EQ(desk.verify(), testCase.expected);
    desk.settle();
    EXPECT_EQ(desk.cmpWithDomainCopy(), "identical\n");
  }
  AgentConfigurationDesk empty;
  EXPECT_EQ(empty.verify(), missing);
  empty.settle();
  EXPECT_EQ(empty.preferenceFiles(), std::vector<std::string>{});
}

// A settings file cut short (as a full disk or a crash of another writer leaves it) is not the
// command's to set aside: both modes say the settings cannot be read and leave the file byte for
// byte for the application, which sets it aside and tells the user.
TEST(AgentConfigurationStaging, UnreadableSettingsAreReportedAndLeftWhereTheyAre) {
  const Result unreadable{.status = Status::failed, .reason = "settings_unreadable"};
  const std::function<Result(AgentConfigurationDesk&)> modes[] = {
      [](AgentConfigurationDesk& desk) { return desk.configure(); },
      [](AgentConfigurationDesk& desk) { return desk.verify(); },
  };
  for (const auto& mode : modes) {
    AgentConfigurationDesk desk;
    prepareForDoubaoOnXiaomi(desk);
    ASSERT_GT(fs::file_size(desk.domainFile()), 200u);
    fs::resize_file(desk.domainFile(), 200);
    desk.keepDomainCopy();

    EXPECT_EQ(mode(desk), unreadable);
    desk.settle();
    EXPECT_EQ(desk.cmpWithDomainCopy(), "identical\n");
    EXPECT_EQ(desk.preferenceFiles(), kOnlyTheDomainFile);
  }
}

// A run killed while its stage or a screenshot run's suite existed leaves a whole copy of the
// settings; the next run of the command removes those older than a minute, whatever its mode,
// and keeps a younger one (another run's, in progress) and the domain itself.
TEST(AgentConfigurationStaging, TheNextRunSweepsTheSuitesThatKilledRunsLeft) {
  const std::string stale =
      std::string(kApplicationDomain) + ".agent-stage.0B7C3A9E-5D21-4F6A-9C8B-1E2D3F4A5B6C.plist";
  const std::string screenshot =
      "Kestrune.SettingsScreenshot.6A1F0C2D-3B4E-4A5F-8E7D-9C0B1A2D3E4F.plist";
  const std::string young =
      std::string(kApplicationDomain) + ".agent-stage.D4C3B2A1-0F9E-4D8C-B7A6-958473625140.plist";
  const std::vector<std::string> modes[] = {{"--agent-configure", "--verify"},
                                            {"--agent-configure"}};
  for (const auto& arguments : modes) {
    SCOPED_TRACE(arguments.back());
    AgentConfigurationDesk desk;
    desk.storeDomain(domainWith({seenOverHid(1, XiaomiRemoteModel::rc001)}));
    const lumaro::Date now = desk.queue.clock().now();
    for (const auto& [name, age] : {std::pair{stale, 120.0}, {screenshot, 61.0}, {young, 30.0}}) {
      fs::copy_file(desk.domainFile(), desk.preferences / name);
      lumaro::test::setModificationDate(desk.preferences / name, now.addingSeconds(-age));
    }

    EXPECT_EQ(desk.run(arguments), 1);
    desk.settle();
    auto expected = kOnlyTheDomainFile;
    expected.push_back(young);
    std::ranges::sort(expected);
    EXPECT_EQ(desk.preferenceFiles(), expected);
  }
}

}  // namespace
}  // namespace kestrune::test
