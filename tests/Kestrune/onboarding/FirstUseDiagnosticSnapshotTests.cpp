// The first-use report: the build identity fields, each value only in its expected form; the
// stable token; the system facts; and the report's lines, from two reviewed golden reports and
// the edge cases line by line.

#include "Kestrune/onboarding/FirstUseDiagnosticSnapshot.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/bundle/BundleInformation.h"
#include "Platform/environment/ProcessEnvironment.h"
#include "tests/Kestrune/onboarding/FirstUseFixtures.h"
#include "tests/support/GoldenFile.h"

namespace kestrune {
namespace {

using lumaro::platform::PropertyList;
using lumaro::platform::PropertyListDictionary;

constexpr const char* kCommit = "0123456789abcdef0123456789abcdef01234567";

TEST(FirstUseDiagnosticSnapshotTest, aWellFormedBuildPrintsEveryFieldInOrder) {
  const PropertyListDictionary info{{"LumaroSourceCommit", kCommit},
                                    {"LumaroBuildChannel", "internalQA"},
                                    {"LumaroSourceDirty", false},
                                    {"LumaroPrivatePlatformVersion", "1.4.0"}};
  EXPECT_EQ(FirstUseDiagnosticSnapshot::buildIdentityFields(info),
            std::string("source_revision=") + kCommit +
                " build_channel=internalQA source_dirty=false private_platform_version=1.4.0");
  EXPECT_EQ(FirstUseDiagnosticSnapshot::buildIdentityFields({}),
            "source_revision=unknown build_channel=unknown source_dirty=unknown "
            "private_platform_version=unknown");
}

TEST(FirstUseDiagnosticSnapshotTest, eachValueOutOfItsFormIsUnknownOnItsOwn) {
  struct Case {
    const char* key;
    PropertyList value;
    std::string field;  // the field as printed
  };
  const std::string upperCommit = "0123456789ABCDEF0123456789ABCDEF01234567";
  const Case cases[] = {
      {"LumaroSourceCommit", kCommit, std::string("source_revision=") + kCommit},
      {"LumaroSourceCommit", upperCommit, "source_revision=unknown"},
      {"LumaroSourceCommit", std::string(kCommit).substr(1), "source_revision=unknown"},
      {"LumaroSourceCommit", std::int64_t{1}, "source_revision=unknown"},
      {"LumaroBuildChannel", "beta", "build_channel=beta"},
      {"LumaroBuildChannel", "Beta", "build_channel=unknown"},
      {"LumaroBuildChannel", "internalqa", "build_channel=unknown"},
      {"LumaroBuildChannel", true, "build_channel=unknown"},
      {"LumaroSourceDirty", true, "source_dirty=true"},
      {"LumaroSourceDirty", "true", "source_dirty=unknown"},
      {"LumaroPrivatePlatformVersion", "10.20.300", "private_platform_version=10.20.300"},
      {"LumaroPrivatePlatformVersion", "1.4", "private_platform_version=unknown"},
      {"LumaroPrivatePlatformVersion", "1.4.0.2", "private_platform_version=unknown"},
      {"LumaroPrivatePlatformVersion", "1..0", "private_platform_version=unknown"},
      {"LumaroPrivatePlatformVersion", "1.4.0 ", "private_platform_version=unknown"},
      {"LumaroPrivatePlatformVersion", "1.4." + std::string(29, '0'),
       "private_platform_version=unknown"},  // 33 characters
      {"LumaroPrivatePlatformVersion", "1.4." + std::string(28, '0'),
       "private_platform_version=1.4.0000000000000000000000000000"},  // 32
  };
  for (const auto& [key, value, field] : cases) {
    SCOPED_TRACE(std::string(key) + " -> " + field);
    const std::string fields = FirstUseDiagnosticSnapshot::buildIdentityFields({{key, value}});
    EXPECT_NE((" " + fields + " ").find(" " + field + " "), std::string::npos) << fields;
  }
}

// 2026-03-01T08:15:30.250Z and 2026-03-01T08:14:02.750Z.
const lumaro::Date kGeneratedAt = lumaro::Date::fromUnixSeconds(1772352930.25);
const lumaro::Date kLastEventAt = lumaro::Date::fromUnixSeconds(1772352842.75);

// The report of a snapshot that holds no binding, the idle attempt (and none in the context)
// and no events: every placeholder.
FirstUseDiagnosticSnapshot bareSnapshot() {
  FirstUseDiagnosticSnapshot snapshot;
  snapshot.generatedAt = kGeneratedAt;
  return snapshot;
}

VirtualAudioPlaybackCounters counters(std::int64_t scale) {
  return {.scheduledBuffers = 3 * scale,
          .scheduledSamples = 4800 * scale,
          .playedBuffers = 3 * scale,
          .playedSamples = 4800 * scale,
          .interruptedBuffers = 0,
          .interruptedSamples = 0};
}

// 25 events: 24 of every kind and step, then the failure of the previous voice-test attempt,
// the newest.
std::vector<FirstUseEvent> twentyFiveEvents() {
  constexpr FirstUseEventKind kinds[] = {FirstUseEventKind::entered, FirstUseEventKind::blocked,
                                         FirstUseEventKind::retry, FirstUseEventKind::recovered,
                                         FirstUseEventKind::passed};
  std::vector<FirstUseEvent> events;
  for (int index = 0; index < 24; ++index) {
    FirstUseEvent event;
    event.timestamp = kLastEventAt.addingSeconds(-7.5 * (25 - index));
    event.kind = kinds[index % 5];
    event.step = static_cast<OnboardingStep>(index % 10);
    event.elapsedMilliseconds = 100 * index;
    if (event.kind == FirstUseEventKind::blocked || event.kind == FirstUseEventKind::retry ||
        event.kind == FirstUseEventKind::recovered) {
      event.failureReason = FirstUseFailureReason::audioOutputNotReady;
    }
    events.push_back(event);
  }
  events.push_back({kLastEventAt, FirstUseEventKind::blocked, OnboardingStep::voiceTest, 8412,
                    FirstUseFailureReason::voiceNoSamples, 2,
                    FirstUseVoiceAttemptResult::noSamples});
  return events;
}

// Every optional present: a binding, latencies and durations, both readings of the output,
// the attempt in the context, the bundle's identity, 25 events.
FirstUseDiagnosticSnapshot fullSnapshot() {
  FirstUseDiagnosticSnapshot snapshot;
  snapshot.appVersion = "1.4.0";
  snapshot.appBuild = "1400";
  snapshot.systemMajorVersion = 6;
  snapshot.architecture = "x86_64";
  snapshot.voiceTool = OnboardingVoiceTool::typeless;
  snapshot.voiceKeyMode = VoiceKeyMode::function;
  snapshot.voiceFnTapModeEnabled = true;

  FirstUseVoiceAttemptDiagnostic& attempt = snapshot.voiceAttempt;
  attempt.attemptID = 3;
  attempt.phase = FirstUseVoiceAttemptPhase::failed;
  attempt.triggerPath = "xiaomi_remote";
  attempt.triggerReady = true;
  attempt.editorMounted = true;
  attempt.windowKeyAtStart = true;
  attempt.firstResponderAtStart = true;
  attempt.focusLost = true;
  attempt.focusLossCount = 1;
  attempt.focusWindowNotKey = true;
  attempt.focusRecovered = true;
  attempt.focusReadyAtEnd = true;
  attempt.focusReadyAtDeadline = false;
  attempt.firstFocusLossLatencyMilliseconds = 120;
  attempt.totalFocusLossMilliseconds = 310;
  attempt.firstSampleLatencyMilliseconds = 340;
  attempt.sessionDurationMilliseconds = 2480;
  attempt.transcriptWaitMilliseconds = 900;
  attempt.externalToolVoiceKeyUserConfirmed = true;
  attempt.externalToolExpectedVoiceKey = "fn_toggle";
  attempt.externalToolMicrophoneUserConfirmed = true;
  attempt.result = FirstUseVoiceAttemptResult::audioDeliveryFailed;
  VoiceAudioDeliveryDiagnostic& delivery = attempt.audioDelivery;
  delivery.generation = 4;
  delivery.source = "xiaomi_remote";
  delivery.route = VoiceAudioDeliveryRoute::virtualAudioViaFnTap;
  delivery.sessionEnded = true;
  delivery.receivedBatches = 2;
  delivery.receivedSamples = 3200;
  delivery.enqueueFailures = 1;
  delivery.outputAtStart = {.selectedDeviceKind = VirtualAudioDeviceDiagnosticKind::dunsalo2ch,
                            .actualDeviceKind = VirtualAudioDeviceDiagnosticKind::dunsalo2ch,
                            .engineRunning = true,
                            .playerPlaying = true,
                            .boundToSelectedDevice = true,
                            .pendingBuffers = 0,
                            .pendingSamples = 0,
                            .counters = counters(1)};
  delivery.outputAtObservation = {
      .selectedDeviceKind = VirtualAudioDeviceDiagnosticKind::blackHole2ch,
      .actualDeviceKind = VirtualAudioDeviceDiagnosticKind::other,
      .engineRunning = true,
      .playerPlaying = false,
      .boundToSelectedDevice = false,
      .pendingBuffers = 1,
      .pendingSamples = 1600,
      .counters = counters(2)};
  delivery.outputAtObservation.counters.interruptedBuffers = 1;
  delivery.outputAtObservation.counters.interruptedSamples = 1600;
  delivery.countersAtStart = counters(1);

  FirstUseDiagnosticContext& context = snapshot.context;
  context.step = OnboardingStep::voiceTest;
  context.remoteAvailability = OnboardingRemoteAvailability::hasRemote;
  context.controlMethod = OnboardingControlMethod::physicalRemote;
  context.controlSource = OnboardingControlSource::xiaomiRemote;
  context.capabilities = test::everyFactObserved();
  context.capabilities.transcriptionAppeared = false;
  context.capabilities.testedRemoteButtonCount = 1;
  context.hasSelectedAudioUID = true;
  context.voiceAttempt = attempt;
  context.remoteInput = {.voiceButtonPressCount = 3,
                         .controlButtonObservationCount = 5,
                         .lastInputKind = FirstUseRemoteInputKind::voice};

  snapshot.bluetoothStatus = "status.bluetooth.connected";
  snapshot.buttonStatus = "status.buttons.ready";
  snapshot.audioStatus = "status.audio.output_ready";
  snapshot.events = twentyFiveEvents();
  snapshot.appLanguage = "zh-Hans";
  snapshot.controlSource = OnboardingControlSource::xiaomiRemote;
  snapshot.siriRemoteComponent = {.buildSupported = true,
                                  .installerReceiptPresent = true,
                                  .helperPresent = true,
                                  .launchDaemonPresent = false};
  snapshot.voiceBinding = VoiceToolUserBinding{OnboardingVoiceTool::typeless,
                                               VoiceKeyMode::function,
                                               VoiceGestureMode::toggle,
                                               VoiceToolBindingSource::userLearned,
                                               VoiceToolBindingValidationState::verified,
                                               "2.1.0",
                                               kGeneratedAt};
  snapshot.generatedAt = kGeneratedAt;
  snapshot.system = {.processId = 4242,
                     .systemVersion = "6.1.0",
                     .kernelRelease = "6.1.0-18-amd64",
                     .processArchitecture = "x86_64",
                     .hardwareArchitecture = "x86_64",
                     .bundleIdentifier = "com.fernwick.k4t4t",
                     .bundleInfo = {{"LumaroSourceCommit", kCommit},
                                    {"LumaroBuildChannel", "release"},
                                    {"LumaroSourceDirty", false},
                                    {"LumaroPrivatePlatformVersion", "1.4.0"}}};
  return snapshot;
}

std::vector<std::string> reportLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (true) {
    const auto end = text.find('\n', start);
    lines.push_back(text.substr(start, end == std::string::npos ? end : end - start));
    if (end == std::string::npos) {
      return lines;
    }
    start = end + 1;
  }
}

// The value of report line `number` (from 1), after checking that it holds `key`.
std::string lineValue(const FirstUseDiagnosticSnapshot& snapshot, std::size_t number,
                      const std::string& key) {
  const auto lines = reportLines(snapshot.redactedText());
  if (number > lines.size()) {
    ADD_FAILURE() << "the report has no line " << number;
    return {};
  }
  const std::string& line = lines[number - 1];
  if (line.rfind(key + "=", 0) != 0) {
    ADD_FAILURE() << "line " << number << " is " << line << ", not " << key;
    return {};
  }
  return line.substr(key.size() + 1);
}

TEST(FirstUseDiagnosticReport, MatchesTheReviewedReports) {
  lumaro::test::expectMatchesGoldenFile("tests/Kestrune/onboarding/FirstUseReportFull.golden",
                                        fullSnapshot().redactedText() + "\n");
  lumaro::test::expectMatchesGoldenFile("tests/Kestrune/onboarding/FirstUseReportBare.golden",
                                        bareSnapshot().redactedText() + "\n");
}

TEST(FirstUseDiagnosticReport, TimesAndEvents) {
  const FirstUseDiagnosticSnapshot full = fullSnapshot();
  const auto lines = reportLines(full.redactedText());
  ASSERT_EQ(lines.size(), 140u);
  EXPECT_EQ(lines[2], "generated_at=2026-03-01T08:15:30.250Z");
  EXPECT_EQ(lines[119], "recent_events:");
  // The newest 20 of 25, oldest first: the sixth stored event opens the list.
  EXPECT_EQ(lines[120], "- 2026-03-01T08:11:32Z entered step=remote elapsed_ms=500 failure=none");
  // To the whole second: .750 is cut, not rounded.
  EXPECT_EQ(lines[139],
            "- 2026-03-01T08:14:02Z blocked step=voiceTest elapsed_ms=8412 "
            "failure=voice.no_samples attempt=2 voice_result=no_samples");

  const std::string bare = bareSnapshot().redactedText();
  EXPECT_EQ(reportLines(bare).size(), 120u);
  EXPECT_TRUE(bare.ends_with("\nrecent_events:")) << bare.substr(bare.size() - 20);
}

TEST(FirstUseDiagnosticReport, BindingAndVoiceKeyPolicy) {
  const FirstUseDiagnosticSnapshot bare = bareSnapshot();
  EXPECT_EQ(lineValue(bare, 25, "onboarding_voice_key_policy"), "unresolved");
  EXPECT_EQ(lineValue(bare, 26, "voice_key_policy_compliant"), "false");
  EXPECT_EQ(lineValue(bare, 33, "voice_gesture"), "unresolved");
  EXPECT_EQ(lineValue(bare, 34, "voice_binding_source"), "unresolved");
  EXPECT_EQ(lineValue(bare, 35, "voice_binding_validation"), "unresolved");

  // A Fn toggle from the Xiaomi remote, which only holds its key: its plan taps Fn twice.
  struct Case {
    const char* name;
    std::function<void(FirstUseDiagnosticSnapshot&)> change;
    bool compliant;
  };
  const Case cases[] = {
      {"the binding's key and the plan's Fn taps", [](auto&) {}, true},
      {"another voice key set", [](auto& s) { s.voiceKeyMode = VoiceKeyMode::rightCommand; },
       false},
      {"Fn taps off", [](auto& s) { s.voiceFnTapModeEnabled = false; }, false},
      {"a source that toggles itself needs no Fn taps",
       [](auto& s) { s.controlSource = OnboardingControlSource::webRemote; }, false},
      {"a gesture the tool does not know: no plan",
       [](auto& s) { s.voiceBinding->gestureMode = VoiceGestureMode::hold; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FirstUseDiagnosticSnapshot snapshot = fullSnapshot();
    c.change(snapshot);
    EXPECT_EQ(snapshot.voiceKeyPolicyCompliant(), c.compliant);
    EXPECT_EQ(lineValue(snapshot, 26, "voice_key_policy_compliant"),
              c.compliant ? "true" : "false");
  }
  EXPECT_EQ(lineValue(fullSnapshot(), 25, "onboarding_voice_key_policy"),
            "profile_or_user_binding");
}

TEST(FirstUseDiagnosticReport, StableTokenKeepsLettersMarksAndNumbersOfAnyScript) {
  struct Case {
    const char* text;
    const char* token;
  };
  const Case cases[] = {
      {"en_US", "en_US"},
      {"zh-Hans", "zh-Hans"},
      {"", "unknown"},
      {"   ", "unknown"},
      {" /!@ ", "unknown"},
      {"en US\n", "enUS"},
      {"sr-Cyrl 1.0", "sr-Cyrl1.0"},
      {"\u4e2d\u6587", "\u4e2d\u6587"},  // Han letters
      {"e\u0301", "e\u0301"},            // a combining mark stays with its letter
      {"\u0663\u0664", "\u0663\u0664"},  // Arabic-Indic digits
      {"de=\"x\";\u200b", "dex"},        // separators and format characters go
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(FirstUseDiagnosticSnapshot::stableToken(c.text), c.token);
  }
  FirstUseDiagnosticSnapshot snapshot = bareSnapshot();
  snapshot.appLanguage = "en_US";
  EXPECT_EQ(lineValue(snapshot, 19, "app_language"), "en_US");
  snapshot.appLanguage = " ";
  EXPECT_EQ(lineValue(snapshot, 19, "app_language"), "unknown");
}

TEST(FirstUseDiagnosticReport, AttemptDurationsAndOptionals) {
  struct Case {
    std::optional<std::int64_t> duration;
    const char* durationText;
    const char* underOneSecond;
  };
  const Case cases[] = {{999, "999", "true"},
                        {1000, "1000", "false"},
                        {0, "0", "true"},
                        {std::nullopt, "unavailable", "false"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.durationText);
    FirstUseDiagnosticSnapshot snapshot = fullSnapshot();
    snapshot.voiceAttempt.sessionDurationMilliseconds = c.duration;
    EXPECT_EQ(lineValue(snapshot, 76, "voice_session_duration_ms"), c.durationText);
    EXPECT_EQ(lineValue(snapshot, 77, "voice_session_under_1s"), c.underOneSecond);
  }
  const FirstUseDiagnosticSnapshot bare = bareSnapshot();
  EXPECT_EQ(lineValue(bare, 72, "voice_focus_ready_at_deadline"), "unknown");
  EXPECT_EQ(lineValue(bare, 73, "voice_focus_first_loss_latency_ms"), "unavailable");
  EXPECT_EQ(lineValue(bare, 75, "voice_first_sample_latency_ms"), "unavailable");
  EXPECT_EQ(lineValue(bare, 78, "voice_transcript_wait_ms"), "unavailable");
  EXPECT_EQ(lineValue(bare, 98, "voice_audio_bound_at_start"), "unknown");
}

TEST(FirstUseDiagnosticReport, PlaybackCountsOnlyThisSession) {
  FirstUseDiagnosticSnapshot snapshot = fullSnapshot();
  VoiceAudioDeliveryDiagnostic& delivery = snapshot.voiceAttempt.audioDelivery;
  // Earlier sessions played and were cut; this one played nothing.
  delivery.countersAtStart = counters(5);
  delivery.countersAtStart.interruptedBuffers = 2;
  delivery.countersAtStart.interruptedSamples = 900;
  delivery.outputAtObservation.counters = delivery.countersAtStart;
  const std::pair<std::size_t, const char*> deltas[] = {
      {103, "voice_audio_scheduled_buffers"},   {104, "voice_audio_scheduled_samples"},
      {105, "voice_audio_played_buffers"},      {106, "voice_audio_played_samples"},
      {107, "voice_audio_interrupted_buffers"}, {108, "voice_audio_interrupted_samples"}};
  for (const auto& [number, key] : deltas) {
    EXPECT_EQ(lineValue(snapshot, number, key), "0");
  }
  // The device selected at the start, on both lines, though the output now has another.
  EXPECT_EQ(lineValue(snapshot, 87, "voice_external_tool_expected_microphone"), "dunsalo_2ch");
  EXPECT_EQ(lineValue(snapshot, 96, "voice_audio_selected_device"), "dunsalo_2ch");
}

TEST(FirstUseDiagnosticReport, BuildValuesOutOfFormReadUnknownOnTheirLines) {
  FirstUseDiagnosticSnapshot snapshot = fullSnapshot();
  snapshot.system.bundleInfo = {{"LumaroSourceCommit", "0123456789ABCDEF0123456789ABCDEF01234567"},
                                {"LumaroBuildChannel", "InternalQA"},
                                {"LumaroPrivatePlatformVersion", "1.4"}};
  EXPECT_EQ(lineValue(snapshot, 6, "source_revision"), "unknown");
  EXPECT_EQ(lineValue(snapshot, 7, "build_channel"), "unknown");
  EXPECT_EQ(lineValue(snapshot, 8, "source_dirty"), "unknown");
  EXPECT_EQ(lineValue(snapshot, 9, "private_platform_version"), "unknown");
}

TEST(FirstUseDiagnosticReport, SystemFactsComeFromTheProcessAndTheBundle) {
  lumaro::platform::ProcessEnvironment process;
  process.processId = 731;
  process.operatingSystemVersion = "6.1.0";
  process.kernelRelease = "6.1.0-18-amd64";
  process.machine = "x86_64";
  const lumaro::platform::BundleInformation bundle(PropertyListDictionary{
      {"CFBundleIdentifier", "com.fernwick.k4t4t"}, {"LumaroBuildChannel", "beta"}});

  FirstUseDiagnosticSnapshot snapshot = bareSnapshot();
  snapshot.system = FirstUseSystemFacts::make(process, bundle);
  snapshot.architecture = snapshot.system.processArchitecture;
  EXPECT_EQ(lineValue(snapshot, 7, "build_channel"), "beta");
  EXPECT_EQ(lineValue(snapshot, 11, "bundle_id"), "com.fernwick.k4t4t");
  EXPECT_EQ(lineValue(snapshot, 12, "process_id"), "731");
  // The build's architecture on 13 and 20, the machine's on 14; no translation layer on Linux.
  EXPECT_EQ(lineValue(snapshot, 13, "process_architecture"), lumaro::platform::buildArchitecture());
  EXPECT_EQ(lineValue(snapshot, 14, "hardware_architecture"), "x86_64");
  EXPECT_EQ(lineValue(snapshot, 15, "running_under_rosetta"), "false");
  EXPECT_EQ(lineValue(snapshot, 16, "macos_version"), "6.1.0");
  EXPECT_EQ(lineValue(snapshot, 17, "macos_build"), "6.1.0-18-amd64");
  EXPECT_EQ(lineValue(snapshot, 20, "architecture"), lumaro::platform::buildArchitecture());

  // A kernel that gave nothing, an arm64 machine under its kernel name, no bundle identifier.
  process.kernelRelease.clear();
  process.operatingSystemVersion.clear();
  process.machine = "aarch64";
  snapshot.system = FirstUseSystemFacts::make(process, lumaro::platform::BundleInformation());
  EXPECT_EQ(lineValue(snapshot, 11, "bundle_id"), "unknown");
  EXPECT_EQ(lineValue(snapshot, 14, "hardware_architecture"), "arm64");
  EXPECT_EQ(lineValue(snapshot, 16, "macos_version"), "unknown");
  EXPECT_EQ(lineValue(snapshot, 17, "macos_build"), "unknown");
}

}  // namespace
}  // namespace kestrune
