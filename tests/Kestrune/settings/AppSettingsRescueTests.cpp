// Stored values that no longer decode: each is copied to "<key>.corrupt", listed in the order it
// was met, reported by category and reason in one log line and one public event, and replaced
// by its default; loading goes on.

#include <gtest/gtest.h>

#include "Foundation/Log.h"
#include "Foundation/json/JsonText.h"
#include "Kestrune/settings/StoredValueRescue.h"
#include "tests/support/settings/SettingsStoreFixture.h"

namespace kestrune {
namespace {

using test::SettingsDomain;

constexpr std::string_view kNotJson = "{\"truncated\":";

struct RescueRow {
  const char* key;
  // The category of the log line; none for the two keys read without the rescue.
  const char* category;
  bool copied;
};

// Every JSON value the load reads, in the order the load meets them.
constexpr RescueRow kRescueTable[] = {
    {"macMicrophoneShortcut", "other", true},
    {"buttonBindings", "button_mapping", true},
    {"buttonShortcuts", "button_mapping", true},
    {"buttonApplicationProfileIDs", "button_mapping", true},
    {"buttonRapidPressEnabled", "button_mapping", true},
    {"secondaryButtonBindings", "button_mapping", true},
    {"customApplicationProfiles", "custom_apps", true},
    {"continuousRecordingPowerBindingBackup", "button_mapping", true},
    {"usage.dailyStatistics", "usage", true},
    {"usage.voiceSessionRanking", "usage", true},
    {"buttonInteractionSettings", nullptr, true},
    {"remoteDeviceProfiles", "remote_profiles", true},
    {"buttonGestureTimingsByModel", "other", true},
    {"buttonGestureLearningsByModel", "other", true},
    {"unifiedBaseBindings", nullptr, false},
};

TEST(AppSettingsRescue, EveryUndecodableValueIsCopiedListedAndReported) {
  SettingsDomain domain;
  for (const auto& row : kRescueTable) {
    domain.setJson(row.key, kNotJson);
  }
  lumaro::ScopedLogCapture log;
  auto settings = domain.load();

  std::vector<std::string> listed;
  std::vector<std::string> expectedLines;
  std::vector<std::string> expectedReasons;
  for (const auto& row : kRescueTable) {
    SCOPED_TRACE(row.key);
    listed.emplace_back(row.key);
    const std::string copy = std::string(row.key) + ".corrupt";
    if (row.copied) {
      EXPECT_EQ(domain.json(copy), kNotJson);
    } else {
      EXPECT_FALSE(domain.has(copy));
    }
    if (row.category != nullptr) {
      expectedLines.push_back(std::string("SETTINGS decode_failed category=") + row.category +
                              " bytes=13 reason=data_corrupted");
      expectedReasons.push_back(std::string("reason=") + row.category + "_data_corrupted");
    }
  }
  EXPECT_EQ(settings->corruptedSettingKeys.get(), listed);
  EXPECT_EQ(log.linesStartingWith("SETTINGS decode_failed"), expectedLines);

  // The event of each rescue, then the one of the remote profiles' load.
  ASSERT_EQ(domain.events.events.size(), expectedReasons.size());
  for (std::size_t i = 0; i < expectedReasons.size(); ++i) {
    const std::string line = domain.events.lines()[i];
    SCOPED_TRACE(line);
    EXPECT_NE(line.find("component=settings action=load phase=failed result=defaults_applied " +
                        expectedReasons[i]),
              std::string::npos);
    EXPECT_NE(line.find("source=app"), std::string::npos);
  }

  // Defaults took their places; the unreadable profile list is kept as it was.
  EXPECT_EQ(settings->profiles().buttonBindings.get(), ProfileBindingStore::defaultBindings());
  EXPECT_TRUE(settings->profiles().unifiedBaseBindings->empty());
  EXPECT_EQ(domain.json("unifiedBaseBindings"), kNotJson);
  EXPECT_EQ(domain.json("remoteDeviceProfiles"), kNotJson);
  EXPECT_EQ(settings->profiles().remoteDeviceProfiles->size(), 1u);
  EXPECT_EQ(log.linesStartingWith("SETTINGS REMOTE_PROFILES"),
            (std::vector<std::string>{"SETTINGS REMOTE_PROFILES phase=completed "
                                      "result=preserved_unreadable reason=stored_decode_failed"}));
}

TEST(AppSettingsRescue, ReasonWordsFollowTheKindOfDecodeError) {
  struct Case {
    const char* stored;
    const char* reason;
  };
  const Case cases[] = {
      {R"({"keyCode":49,"modifierFlagsRawValue":0})", "key_missing"},
      {R"({"keyCode":null,"modifierFlagsRawValue":0,"keyLabel":"A"})", "value_missing"},
      {R"({"keyCode":"49","modifierFlagsRawValue":0,"keyLabel":"A"})", "type_mismatch"},
      {R"({"keyCode":70000,"modifierFlagsRawValue":0,"keyLabel":"A"})", "data_corrupted"},
      {"[", "data_corrupted"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    SettingsDomain domain;
    domain.setJson("macMicrophoneShortcut", c.stored);
    lumaro::ScopedLogCapture log;
    auto settings = domain.load();
    EXPECT_EQ(settings->voiceAudio().macMicrophoneShortcut.get(), std::nullopt);
    ASSERT_EQ(log.linesStartingWith("SETTINGS decode_failed").size(), 1u);
    EXPECT_EQ(log.linesStartingWith("SETTINGS decode_failed").front(),
              "SETTINGS decode_failed category=other bytes=" +
                  std::to_string(std::string_view(c.stored).size()) + " reason=" + c.reason);
    EXPECT_NE(domain.events.lines().front().find(std::string("reason=other_") + c.reason),
              std::string::npos);
  }
}

TEST(AppSettingsRescue, CategoriesOfKeys) {
  const std::pair<const char*, const char*> table[] = {
      {"remoteDeviceProfiles", "remote_profiles"},
      {"buttonBindings", "button_mapping"},
      {"buttonShortcuts", "button_mapping"},
      {"buttonApplicationProfileIDs", "button_mapping"},
      {"secondaryButtonBindings", "button_mapping"},
      {"buttonRapidPressEnabled", "button_mapping"},
      {"continuousRecordingPowerBindingBackup", "button_mapping"},
      {"customApplicationProfiles", "custom_apps"},
      {"usage.dailyStatistics", "usage"},
      {"usage.voiceSessionRanking", "usage"},
      {"onboarding.stagedVoiceBinding", "onboarding"},
      {"onboarding.verifiedVoiceBinding", "other"},
      {"buttonInteractionSettings", "other"},
      {"unifiedBaseBindings", "other"},
  };
  for (const auto& [key, category] : table) {
    EXPECT_EQ(StoredValueRescue::settingCategory(key), category) << key;
  }
}

TEST(AppSettingsRescue, DecodingAfterLoadRescuesTheSameWay) {
  SettingsDomain domain;
  auto settings = domain.load();
  domain.setJson("onboarding.stagedVoiceBinding", R"({"tool":"doubao"})");
  lumaro::ScopedLogCapture log;
  std::vector<std::string> corrupted;
  StoredValueRescue rescue(domain.defaults, domain.random, domain.events);
  auto binding = rescue.decode("onboarding.stagedVoiceBinding", corrupted,
                               &lumaro::json::decodeText<VoiceToolUserBinding>);
  EXPECT_EQ(binding, std::nullopt);
  EXPECT_EQ(corrupted, std::vector<std::string>{"onboarding.stagedVoiceBinding"});
  EXPECT_EQ(domain.json("onboarding.stagedVoiceBinding.corrupt"), R"({"tool":"doubao"})");
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"SETTINGS decode_failed category=onboarding "
                                                   "bytes=17 reason=key_missing"}));

  // A key that holds another kind of value, or nothing, reads as absent without a report.
  domain.defaults.set("onboarding.stagedVoiceBinding", "text");
  EXPECT_EQ(rescue.decode("onboarding.stagedVoiceBinding", corrupted,
                          &lumaro::json::decodeText<VoiceToolUserBinding>),
            std::nullopt);
  EXPECT_EQ(corrupted.size(), 1u);
  EXPECT_EQ(log.lines().size(), 1u);
}

}  // namespace
}  // namespace kestrune
