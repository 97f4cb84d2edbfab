// Importing a configuration file and restoring a complete backup through the coordinator: the
// voice key kept from changing during voice, the running coordinator brought in line after an
// import, a backup with components refused, and a failed restore rolled back.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Foundation/Bytes.h"
#include "Foundation/Log.h"
#include "Kestrune/model/BridgeAppModel.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/settings/AppConfiguration.h"
#include "Kestrune/settings/MacConfigurationBackup.h"
#include "Kestrune/voice_input_sources/PreferredInputSourceMonitor.h"
#include "Kestrune/voice_session/VoiceKeyMode.h"
#include "tests/support/model/BridgeAppModelTestbed.h"
#include "tests/support/model/CoordinatorStates.h"
#include "tests/support/settings/StubSettingsFeatureHooks.h"

namespace kestrune {
namespace {

constexpr const char* kUnsafeImportLine =
    "CONFIGURATION IMPORT rejected reason=unsafe_voice_key_change";

class BridgeAppModelConfigurationImportTest : public ::testing::Test {
 protected:
  BridgeAppModelConfigurationImportTest() {
    testbed.holdBluetoothAnswers();
    testbed.makeModel();
    testbed.peer().markStarted();
  }
  ~BridgeAppModelConfigurationImportTest() override { testbed.destroyModel(); }

  VoiceRoad& voiceRoad() { return testbed.roles().voiceRoad; }
  BridgeAppModel& model() { return testbed.model(); }
  AppSettings& settings() { return testbed.settings(); }
  // The configuration file of the settings as they are, with the voice key given.
  lumaro::Bytes exportedWithVoiceKey(VoiceKeyMode mode) {
    const VoiceKeyMode current = settings().voiceAudio().voiceKeyMode.get();
    settings().voiceAudio().voiceKeyMode = mode;
    lumaro::Bytes exported = *settings().configuration().exportedConfigurationData();
    settings().voiceAudio().voiceKeyMode = current;
    return exported;
  }
  static bool isRefusal(const ConfigurationResult<void>& result, AppConfigurationError error) {
    return !result && result.error() == ConfigurationFailure(error);
  }

  kestrune::test::BridgeAppModelTestbed testbed;
  lumaro::ScopedLogCapture log;
};

TEST_F(BridgeAppModelConfigurationImportTest, AFileKeepingTheVoiceKeyIsImportedDuringVoice) {
  const lumaro::Bytes file = exportedWithVoiceKey(VoiceKeyMode::function);
  ASSERT_TRUE(kestrune::test::startPhoneVoice(testbed));
  voiceRoad().preferredInputSourceMonitor().setExplicitVoiceSessionActivationPending(true);
  log.clear();

  ASSERT_TRUE(model().importConfiguration(file));

  // The HID settings ran again; the input-source session is left to the voice that owns it.
  EXPECT_EQ(log.linesStartingWith("HID LOCATION_GATING").size(), 1U);
  EXPECT_TRUE(voiceRoad().preferredInputSourceMonitor().explicitVoiceSessionActivationPending());
  EXPECT_TRUE(log.linesStartingWith("CONFIGURATION IMPORT").empty());
}

TEST_F(BridgeAppModelConfigurationImportTest, AVoiceKeyChangeWaitsUntilVoiceHasEnded) {
  const lumaro::Bytes file = exportedWithVoiceKey(VoiceKeyMode::leftOption);
  settings().preferences().showDockIcon = false;  // to see that nothing was imported
  ASSERT_TRUE(kestrune::test::startPhoneVoice(testbed));
  log.clear();

  EXPECT_TRUE(
      isRefusal(model().importConfiguration(file), AppConfigurationError::unsafeVoiceKeyChange));
  EXPECT_EQ(log.linesStartingWith("CONFIGURATION IMPORT"),
            std::vector<std::string>{kUnsafeImportLine});
  EXPECT_EQ(settings().voiceAudio().voiceKeyMode.get(), VoiceKeyMode::function);
  EXPECT_FALSE(settings().preferences().showDockIcon.get());
  EXPECT_TRUE(log.linesStartingWith("HID LOCATION_GATING").empty());

  kestrune::test::stopPhoneVoice(testbed);
  voiceRoad().preferredInputSourceMonitor().setExplicitVoiceSessionActivationPending(true);
  ASSERT_TRUE(model().importConfiguration(file));
  EXPECT_EQ(settings().voiceAudio().voiceKeyMode.get(), VoiceKeyMode::leftOption);
  EXPECT_FALSE(voiceRoad().preferredInputSourceMonitor().explicitVoiceSessionActivationPending());
}

TEST_F(BridgeAppModelConfigurationImportTest, AFileThatIsNoConfigurationFailsWithoutALine) {
  EXPECT_FALSE(model().importConfiguration(lumaro::bytesOf("not a configuration")));
  EXPECT_TRUE(log.linesStartingWith("CONFIGURATION IMPORT").empty());
}

TEST_F(BridgeAppModelConfigurationImportTest, ARestoreIsRefusedWithComponentsOrDuringVoice) {
  MacConfigurationBackup backup{
      .configuration = *settings().configuration().completeConfigurationSnapshot(),
      .components = lumaro::bytesOf("{}")};
  EXPECT_TRUE(isRefusal(model().restoreCompleteConfiguration(backup),
                        AppConfigurationError::unsupportedVersion));

  backup.components.reset();
  ASSERT_TRUE(kestrune::test::startPhoneVoice(testbed));
  log.clear();
  EXPECT_TRUE(isRefusal(model().restoreCompleteConfiguration(backup),
                        AppConfigurationError::unsafeVoiceKeyChange));
  EXPECT_TRUE(log.linesStartingWith("CONFIGURATION IMPORT").empty());

  kestrune::test::stopPhoneVoice(testbed);
  EXPECT_TRUE(model().restoreCompleteConfiguration(backup));
}

TEST_F(BridgeAppModelConfigurationImportTest, AFailedRestoreIsRolledBack) {
  struct Case {
    const char* name;
    int failingApplies;
    std::string error;
  };
  const Case cases[] = {
      {"the apply fails once", 1, "apply 1 failed"},
      {"the rollback fails as well", 2, "apply 2 failed"},
  };
  test::StubConfigurationSupplement supplement;
  settings().configuration().setConfigurationSupplement(&supplement);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The feature's data as it stands; an apply that fails has half changed it already.
    std::string featureData;
    int applies = 0;
    supplement.snapshotAnswer =
        [&]() -> lumaro::Expected<std::optional<lumaro::Bytes>, ConfigurationSupplementError> {
      return lumaro::bytesOf(featureData);
    };
    supplement.validateAnswer =
        [](const lumaro::Bytes&) -> lumaro::Expected<void, ConfigurationSupplementError> {
      return {};
    };
    supplement.applyAnswer =
        [&](const lumaro::Bytes& data) -> lumaro::Expected<void, ConfigurationSupplementError> {
      featureData = lumaro::stringOf(data);
      if (++applies <= c.failingApplies) {
        return lumaro::Unexpected<ConfigurationSupplementError>(
            ConfigurationSupplementError{"apply " + std::to_string(applies) + " failed"});
      }
      return {};
    };
    // A backup made with the dock icon hidden, restored over settings that show it.
    featureData = R"({"phrases":["hello"]})";
    settings().preferences().showDockIcon = false;
    const MacConfigurationBackup backup{
        .configuration = *settings().configuration().completeConfigurationSnapshot(),
        .components = std::nullopt};
    featureData = R"({"phrases":["bonjour"]})";
    settings().preferences().showDockIcon = true;

    const ConfigurationResult<void> restored = model().restoreCompleteConfiguration(backup);

    ASSERT_FALSE(restored);
    EXPECT_EQ(restored.error(), ConfigurationFailure(ConfigurationSupplementError{c.error}));
    EXPECT_EQ(applies, 2);
    if (c.failingApplies == 1) {
      EXPECT_TRUE(settings().preferences().showDockIcon.get())
          << "the previous configuration is back";
      EXPECT_EQ(featureData, R"({"phrases":["bonjour"]})");
    }
  }
}

}  // namespace
}  // namespace kestrune
