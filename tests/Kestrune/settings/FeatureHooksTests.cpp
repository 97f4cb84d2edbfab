// The feature hooks of the absent optional features: flags that stay false, overrides that
// leave every stored binding and hold mode in force, and a profile creation that never succeeds.

#include <gtest/gtest.h>

#include "Kestrune/settings/LocalFeatureSupport.h"
#include "Kestrune/settings/MacroFeatureIntegration.h"
#include "Kestrune/settings/PrivateFeatureIntegration.h"
#include "tests/support/settings/SettingsStoreFixture.h"

namespace kestrune {
namespace {

using test::SettingsDomain;

TEST(FeatureHooks, EveryFlagStartsAndStaysFalse) {
  MacroFeatureIntegration macros("zh_CN");
  EXPECT_EQ(macros.mappingImportGeneration.get(), 0);
  EXPECT_FALSE(macros.isFeatureVisible.get() || macros.isButtonProfilesVisible.get() ||
               macros.shouldShowEnrollment.get() || macros.isEditorActive.get() ||
               macros.enrollmentRevealRequested || macros.isPortableEditorActive ||
               macros.isBindingEditorActive);
  macros.isBindingEditorActive = true;
  macros.endBindingEditing();
  EXPECT_FALSE(macros.isBindingEditorActive);
  EXPECT_FALSE(macros.isEditorActive.get());

  PrivateFeatureIntegration feature("en_US");
  EXPECT_FALSE(feature.isFeatureVisible.get() || feature.shouldShowEnrollment.get() ||
               feature.hudShouldBeVisible.get());
  EXPECT_FALSE(LocalFeatureSupport("en_US").hasCommonPhrasesImplementation);
}

TEST(FeatureHooks, AttachedOverridesLeaveTheStoredBindingsInForceAfterTheHooksAreGone) {
  SettingsDomain domain;
  auto settings = domain.load();
  settings->profiles().setAction(ButtonAction::commandCopy, RemoteButton::ok,
                                 ButtonTrigger::doubleClick);
  settings->interaction().setHoldMode(RemoteButtonHoldMode::repeatSingle, RemoteButton::up);
  std::map<std::pair<RemoteButton, ButtonTrigger>, ConfiguredButtonAction> stored;
  std::map<RemoteButton, RemoteButtonInteractionSnapshot> snapshots;
  for (auto button : lumaro::allCases<RemoteButton>()) {
    snapshots.emplace(button, settings->interaction().interactionSnapshot(button, std::nullopt));
    for (auto trigger : lumaro::allCases<ButtonTrigger>()) {
      stored[{button, trigger}] = settings->profiles().configuredAction(button, trigger);
    }
  }

  bool profileChanged = false;
  {
    MacroFeatureIntegration macros("en_US");
    macros.attachBindings(*settings, [&](std::optional<lumaro::Uuid>) { profileChanged = true; });
  }
  ASSERT_NE(settings->profiles().buttonOverrides(), nullptr);
  for (auto button : lumaro::allCases<RemoteButton>()) {
    EXPECT_EQ(settings->profiles().interactionModeOverride(std::nullopt, button), std::nullopt);
    EXPECT_EQ(settings->interaction().interactionSnapshot(button, std::nullopt),
              snapshots.at(button));
    for (auto trigger : lumaro::allCases<ButtonTrigger>()) {
      EXPECT_EQ(settings->profiles().configuredActionOverride(std::nullopt, button, trigger),
                std::nullopt);
      EXPECT_EQ(settings->profiles().configuredAction(button, trigger),
                (stored[{button, trigger}]));
    }
  }
  settings->profiles().selectRemoteProfile(test::profileUuid(1));
  EXPECT_FALSE(profileChanged);
}

TEST(FeatureHooks, SavingAMappingAsAProfileAlwaysFails) {
  SettingsDomain domain;
  auto settings = domain.load();
  domain.recording.clear();
  MacroFeatureIntegration macros("en_US");
  EXPECT_EQ(macros.createMappingProfile("Work", std::nullopt,
                                        settings->profiles().unifiedBaseBindings.get(),
                                        {{"up", "repeatSingle"}}, {{"up", "Up"}}),
            std::nullopt);
  EXPECT_TRUE(domain.recording.operations().empty());
}

TEST(FeatureHooks, EveryFlagAnnouncesItsChangeBeforeItIsStored) {
  MacroFeatureIntegration macros("en_US");
  std::vector<bool> stillOld;
  auto following = macros.objectWillChange.connect([&] {
    stillOld.push_back(macros.mappingImportGeneration.get() == 0 &&
                       !macros.isFeatureVisible.get() && !macros.isButtonProfilesVisible.get() &&
                       !macros.shouldShowEnrollment.get() && !macros.isEditorActive.get());
  });
  macros.mappingImportGeneration = 1;
  macros.mappingImportGeneration = 0;
  for (auto* flag : {&macros.isFeatureVisible, &macros.isButtonProfilesVisible,
                     &macros.shouldShowEnrollment, &macros.isEditorActive}) {
    *flag = true;
    *flag = false;
  }
  EXPECT_EQ(stillOld,
            (std::vector<bool>{true, false, true, false, true, false, true, false, true, false}));
}

}  // namespace
}  // namespace kestrune
