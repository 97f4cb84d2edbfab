// The window content's decisions without Qt: which page instance the page area keeps or makes
// afresh, and when the about page's import task runs.

#include "Kestrune/settings_window/views/SettingsWindowContentPresenter.h"

#include <gtest/gtest.h>

#include "Kestrune/remote_profiles/XiaomiRemoteModel.h"

namespace kestrune {
namespace {

using ImportTask = SettingsPageRoute::ImportTask;

SettingsPageSlotKey keyOf(const std::string& section,
                          std::optional<XiaomiRemoteModel> model = std::nullopt,
                          std::optional<std::uint64_t> pending = std::nullopt) {
  const SupplementalSettingsIntegration noProvider{{}};
  return settingsPageSlotKey(
      SettingsPageRouting::route({section}, model, pending, noProvider, "en"), model);
}

TEST(SettingsPageSlotKeyTests, EachRouterCaseIsAnInstanceOfItsOwn) {
  // The three mapping pages are distinct.
  EXPECT_EQ(keyOf("mapping", XiaomiRemoteModel::chromecastVoiceRemote).mappingVariant,
            SettingsMappingPageVariant::chromecast);
  EXPECT_EQ(keyOf("mapping", XiaomiRemoteModel::appleSiriRemoteA2540).mappingVariant,
            SettingsMappingPageVariant::siriRemote);
  EXPECT_EQ(keyOf("mapping", XiaomiRemoteModel::rc003).mappingVariant,
            SettingsMappingPageVariant::remote);
  EXPECT_EQ(keyOf("mapping"), keyOf("mapping", XiaomiRemoteModel::rc001));
  EXPECT_NE(keyOf("mapping", XiaomiRemoteModel::rc003),
            keyOf("mapping", XiaomiRemoteModel::chromecastVoiceRemote));

  // "permissions" is the about page with its task, whatever request is pending.
  EXPECT_EQ(keyOf("permissions"), keyOf("about", std::nullopt, 4));
  EXPECT_TRUE(keyOf("about").carriesImportTask);
  // The about page of the other sections is another instance.
  EXPECT_NE(keyOf("commonPhrases"), keyOf("about"));
  EXPECT_EQ(keyOf("commonPhrases"), keyOf("unknown-section"));
  // Other pages ignore the selected remote.
  EXPECT_EQ(keyOf("connection", XiaomiRemoteModel::rc003), keyOf("connection"));
  EXPECT_NE(keyOf("connection"), keyOf("statistics"));
}

TEST(SettingsImportTaskTriggerTests, RunsWhenItsPageAppearsAndWhenItsKeyChanges) {
  SettingsImportTaskTrigger trigger;
  EXPECT_TRUE(trigger.pageShown(true, ImportTask{}));
  EXPECT_FALSE(trigger.pageShown(false, ImportTask{}));
  EXPECT_TRUE(trigger.pageShown(false, ImportTask{7}));
  EXPECT_FALSE(trigger.pageShown(false, ImportTask{7}));
  // Consumed: the key goes back to none, and the task runs again (finding nothing).
  EXPECT_TRUE(trigger.pageShown(false, ImportTask{}));
  // A page made afresh runs it whatever its key.
  EXPECT_TRUE(trigger.pageShown(true, ImportTask{}));
  // A page without the task ends it; coming back runs it.
  EXPECT_FALSE(trigger.pageShown(true, std::nullopt));
  EXPECT_TRUE(trigger.pageShown(false, ImportTask{}));
}

}  // namespace
}  // namespace kestrune
