// The launch environment snapshot, its tokens and its public event.

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "Kestrune/diagnostics/AppEnvironmentSnapshot.h"
#include "tests/support/doubles/SequenceRandomSource.h"

namespace kestrune {
namespace {

using Info = std::map<std::string, std::string, std::less<>>;

// printf 'audio,bluetooth,public_key_encrypted_logs' | sha256sum
constexpr const char* capabilityDigest =
    "07a3e6df3685ae858fbd59cf162198a9bc1380087abe693a3db6efed1230a111";

BundleTextLookup bundleOf(Info info) {
  return [info = std::move(info)](std::string_view key) -> std::optional<std::string> {
    const auto found = info.find(key);
    return found == info.end() ? std::nullopt : std::optional<std::string>(found->second);
  };
}

const Info releaseBundle{{"CFBundleShortVersionString", "1.4.0"},
                         {"CFBundleVersion", "140"},
                         {"LumaroBuildChannel", "beta"}};

const EnvironmentSettingsValues usualSettings{.applicationLanguage = "zh-Hans",
                                              .selectedAudioDeviceUID = "Dunsalo2ch_UID",
                                              .onboardingVoiceTool = "doubao"};

AppEnvironmentSnapshot snapshotOf(const Info& info,
                                  const EnvironmentSettingsValues& settings = usualSettings) {
  return AppEnvironmentSnapshot::current(settings, bundleOf(info), ProcessInformation{6},
                                         {"zh-Hans-CN", "en"}, "MacBookPro18,3");
}

TEST(AppEnvironmentSnapshotTests, snapshotOfAReleaseBuild) {
  const auto snapshot = snapshotOf(releaseBundle);
  const AppEnvironmentSnapshot expected{.operatingSystemMajor = "6",
                                        .cpuArchitecture = "x86_64",
                                        .appVersion = "1.4.0",
                                        .appBuild = "140",
                                        .appLanguage = "zh-Hans",
                                        .audioDeviceKind = "lumaro_virtual",
                                        .voiceTool = "doubao",
                                        .buildChannel = "beta",
                                        .capabilitySignature = capabilityDigest};
  if (snapshot.cpuArchitecture != "x86_64") {
    GTEST_SKIP() << "built for " << snapshot.cpuArchitecture;
  }
  EXPECT_EQ(snapshot, expected);
}

TEST(AppEnvironmentSnapshotTests, bundleValuesBecomeTokens) {
  struct Case {
    const char* name;
    Info info;
    std::string version, build, channel;
  };
  const Case cases[] = {
      {"no values", {}, "development", "development", "public"},
      {"version with a space and brackets",
       {{"CFBundleShortVersionString", "1.2 (beta)"}},
       "1.2__beta_",
       "development",
       "public"},
      {"empty version", {{"CFBundleShortVersionString", ""}}, "unknown", "development", "public"},
      {"70-character build",
       {{"CFBundleVersion", std::string(70, '7')}},
       "development",
       std::string(64, '7'),
       "public"},
      {"accented letters, one underscore per scalar",
       {{"CFBundleShortVersionString",
         "v\xC3\xA9\xE2\x80\x94"
         "1"}},
       "v__1",
       "development",
       "public"},
      {"channel Beta", {{"LumaroBuildChannel", "Beta"}}, "development", "development", "beta"},
      {"channel PRIVATE",
       {{"LumaroBuildChannel", "PRIVATE"}},
       "development",
       "development",
       "private"},
      {"channel nightly",
       {{"LumaroBuildChannel", "nightly"}},
       "development",
       "development",
       "public"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto snapshot = snapshotOf(c.info);
    EXPECT_EQ(snapshot.appVersion, c.version);
    EXPECT_EQ(snapshot.appBuild, c.build);
    EXPECT_EQ(snapshot.buildChannel, c.channel);
  }
}

TEST(AppEnvironmentSnapshotTests, audioDeviceKindOfTheSelectedOutput) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "not_configured"},
      {"Dunsalo2ch_UID", "lumaro_virtual"},
      {"dunsalo2ch_uid", "other"},
      {"Dunsalo2ch_UID ", "other"},
      {"BlackHole16ch_UID", "blackhole"},
      {"existential.audio:BLACKHOLE2ch", "blackhole"},
      {"AppleHDAEngineOutput:1B,0,1,1:0", "other"},
  };
  for (const auto& [uid, kind] : cases) {
    SCOPED_TRACE(uid);
    EXPECT_EQ(AppEnvironmentSnapshot::audioDeviceKindFor(uid), kind);
  }
}

TEST(AppEnvironmentSnapshotTests, settingsValuesAreTakenAsTokens) {
  const auto snapshot = snapshotOf(releaseBundle, {.applicationLanguage = "system",
                                                   .selectedAudioDeviceUID = "",
                                                   .onboardingVoiceTool = "unselected"});
  EXPECT_EQ(snapshot.appLanguage, "system");
  EXPECT_EQ(snapshot.audioDeviceKind, "not_configured");
  EXPECT_EQ(snapshot.voiceTool, "unselected");
}

TEST(AppEnvironmentSnapshotTests, eventIsStoredWithApprovedValues) {
  lumaro::test::SequenceRandomSource random;
  const auto event = snapshotOf(releaseBundle).publicEvent(random);
  ASSERT_TRUE(event.has_value());
  const auto& f = event->fields();
  lumaro::test::SequenceRandomSource sameSeed;
  EXPECT_EQ(f.operationID, PublicDiagnosticEvent::newOperationID(sameSeed));
  EXPECT_EQ(event->canonicalLine(),
            "PUBLIC_EVENT schema_version=1 operation_id=" + f.operationID +
                " component=environment action=snapshot phase=completed result=observed "
                "reason=app_launch audio_device_kind=lumaro_virtual voice_tool=doubao "
                "build_channel=beta capability_signature=" +
                capabilityDigest + " app_version=1.4.0 app_build=140 os_major=6 cpu_architecture=" +
                f.cpuArchitecture.value_or("") + " app_language=zh-Hans");
  EXPECT_TRUE(event->isApprovedForStorage());
}

TEST(AppEnvironmentSnapshotTests, voiceToolMelraIsRecordedButNotStored) {
  auto settings = usualSettings;
  settings.onboardingVoiceTool = "melra";
  lumaro::test::SequenceRandomSource random;
  const auto event = snapshotOf(releaseBundle, settings).publicEvent(random);
  ASSERT_TRUE(event.has_value());
  EXPECT_FALSE(event->isApprovedForStorage());
}

TEST(AppEnvironmentSnapshotTests, bannedWordInTheVersionLeavesNoEvent) {
  const auto snapshot = snapshotOf({{"CFBundleShortVersionString", "1.0-path"}});
  EXPECT_EQ(snapshot.appVersion, "1.0-path");
  lumaro::test::SequenceRandomSource random;
  EXPECT_FALSE(snapshot.publicEvent(random).has_value());
}

TEST(AppEnvironmentSnapshotTests, operatingSystemMajorIsTheKernelMajorVersion) {
  const auto running =
      ProcessInformation::of(lumaro::platform::ProcessEnvironment::current(0, nullptr));
  EXPECT_GT(running.operatingSystemMajorVersion, 0);
  const auto snapshot =
      AppEnvironmentSnapshot::current(usualSettings, bundleOf(releaseBundle), running, {}, "");
  EXPECT_EQ(snapshot.operatingSystemMajor, std::to_string(running.operatingSystemMajorVersion));
}

}  // namespace
}  // namespace kestrune
