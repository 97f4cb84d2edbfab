// The settings window's small records: the action filter, the retry of a failed write, the
// diagnostic snapshot and the statistics columns, which displayed bindings may be written; and
// their keys in both string tables.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "Foundation/EnumTable.h"
#include "Kestrune/remote_buttons/ButtonAction.h"
#include "Kestrune/remote_buttons/RemoteButton.h"
#include "Kestrune/settings_window/ButtonMappingSaveState.h"
#include "Kestrune/settings_window/MappingActionFilter.h"
#include "Kestrune/settings_window/SettingsDiagnosticSnapshot.h"
#include "Kestrune/settings_window/SettingsWindowRecords.h"
#include "Kestrune/settings_window/ports/MappingBindingDisplay.h"
#include "Kestrune/settings_window/ports/WindowPagePorts.h"
#include "tests/support/StringTables.h"

namespace kestrune {
namespace {

// ---- The action filter ----

TEST(MappingActionFilter, AdmitsTheCategoryOfItsOwnNameOnly) {
  using F = MappingActionFilter;
  using C = ButtonActionCategory;
  const C categories[] = {C::basicKeys,    C::customShortcuts, C::systemAndMedia, C::custom,
                          C::combinations, C::commonPhrases,   C::applications};
  for (const F filter : lumaro::allCases<F>()) {
    for (const C category : categories) {
      SCOPED_TRACE(std::string(lumaro::toRaw(filter)) + " " +
                   std::to_string(static_cast<int>(category)));
      const bool sameName = filter != F::all && filter != F::hold && filter != F::buttonSpeed &&
                            static_cast<int>(category) == static_cast<int>(filter) - 1;
      EXPECT_EQ(includes(filter, category), filter == F::all || sameName);
    }
  }
  EXPECT_TRUE(includes(F::customShortcuts, C::customShortcuts));
  EXPECT_FALSE(includes(F::customShortcuts, C::custom));
}

TEST(MappingActionFilter, ReadsItsExactCaseNameOnly) {
  EXPECT_EQ(lumaro::fromRaw<MappingActionFilter>("basicKeys"), MappingActionFilter::basicKeys);
  EXPECT_EQ(lumaro::fromRaw<MappingActionFilter>("basic_keys"), std::nullopt);
  EXPECT_EQ(lumaro::fromRaw<MappingActionFilter>("BasicKeys"), std::nullopt);
}

TEST(MappingActionFilter, OffersCombinationsOnlyWithTheMacroFeatureAndCommonPhrasesNever) {
  using F = MappingActionFilter;
  EXPECT_EQ(visibleMappingActionFilters(false),
            (std::vector<F>{F::all, F::basicKeys, F::customShortcuts, F::systemAndMedia, F::custom,
                            F::applications, F::hold, F::buttonSpeed}));
  EXPECT_EQ(visibleMappingActionFilters(true),
            (std::vector<F>{F::all, F::basicKeys, F::customShortcuts, F::systemAndMedia, F::custom,
                            F::combinations, F::applications, F::hold, F::buttonSpeed}));
}

// The keys this library holds as data, which no scan of literal lookups finds.
TEST(SettingsWindowTexts, EveryKeyIsInBothTablesOnce) {
  std::vector<std::string> keys;
  for (const auto filter : lumaro::allCases<MappingActionFilter>()) {
    keys.emplace_back(localizationKey(filter));
  }
  for (const std::string_view key :
       {mapping_permission_prompt::titleKey, mapping_permission_prompt::messageKey,
        mapping_permission_prompt::openKey, mapping_permission_prompt::cancelKey}) {
    keys.emplace_back(key);
  }
  EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()).size(), keys.size());
  const auto english = test::englishStringTable();
  const auto chinese = test::chineseStringTable();
  for (const std::string& key : keys) {
    EXPECT_TRUE(english.contains(key)) << key;
    EXPECT_TRUE(chinese.contains(key)) << key;
  }
}

// ---- The retry of a failed write ----

TEST(ButtonMappingSaveState, RetriesOnlyAFailedWriteOfTheSameTarget) {
  const lumaro::Uuid receipt = *lumaro::Uuid::parse("00000000-0000-4000-8000-000000000001");
  const lumaro::Uuid remote = *lumaro::Uuid::parse("00000000-0000-4000-8000-000000000002");
  const lumaro::Uuid other = *lumaro::Uuid::parse("00000000-0000-4000-8000-000000000003");
  const ButtonMappingSaveTarget binding{std::nullopt, remote, RemoteButton::ok,
                                        ButtonTrigger::singleClick};
  const ButtonMappingSaveTarget hold{std::nullopt, remote, RemoteButton::ok, std::nullopt};
  ConfiguredButtonAction copy;
  copy.action = ButtonAction::commandCopy;

  const auto failed = [&](ButtonMappingSaveTarget target, ButtonMappingSaveState::Retry retry) {
    ButtonMappingSaveState state = ButtonMappingSaveState::idle(receipt);
    state.target = target;
    state.outcome = ButtonMappingWriteRecovery::Outcome::failed;
    state.retry = retry;
    return state;
  };
  std::vector<std::string> writes;
  const auto retry = [&](const ButtonMappingSaveState& state,
                         const ButtonMappingSaveTarget& target) {
    return state.performRetry(
        target,
        [&](const std::optional<ConfiguredButtonAction>& action) {
          writes.push_back(action ? std::string(lumaro::toRaw(action->action)) : "no action");
        },
        [&](const RemoteButtonHoldMode& mode) {
          writes.push_back("hold " + std::to_string(static_cast<int>(mode)));
        });
  };

  const ButtonMappingSaveState failedCopy =
      failed(binding, ButtonMappingSaveState::RetryAction{copy});
  ButtonMappingSaveTarget anotherRemote = binding;
  anotherRemote.deviceID = other;
  ButtonMappingSaveTarget anotherProfile = binding;
  anotherProfile.profileID = other;
  EXPECT_FALSE(retry(failedCopy, anotherRemote));
  EXPECT_FALSE(retry(failedCopy, anotherProfile));
  EXPECT_FALSE(retry(failedCopy, hold));
  EXPECT_FALSE(
      retry(failed(hold, ButtonMappingSaveState::RetryHold{RemoteButtonHoldMode::once}), binding));
  for (const auto outcome :
       {ButtonMappingWriteRecovery::Outcome::saved, ButtonMappingWriteRecovery::Outcome::unknown}) {
    ButtonMappingSaveState state = failedCopy;
    state.outcome = outcome;
    EXPECT_FALSE(retry(state, binding));
  }
  ButtonMappingSaveState withoutRetry = failedCopy;
  withoutRetry.retry.reset();
  EXPECT_FALSE(retry(withoutRetry, binding));
  EXPECT_FALSE(retry(ButtonMappingSaveState::idle(receipt), binding));
  EXPECT_TRUE(writes.empty());

  EXPECT_TRUE(retry(failedCopy, binding));
  EXPECT_TRUE(retry(failed(binding, ButtonMappingSaveState::RetryAction{std::nullopt}), binding));
  EXPECT_TRUE(retry(
      failed(hold, ButtonMappingSaveState::RetryHold{RemoteButtonHoldMode::repeatSingle}), hold));
  EXPECT_EQ(writes, (std::vector<std::string>{"commandCopy", "no action", "hold 2"}));
}

// ---- The diagnostic snapshot and the statistics columns ----

TEST(SettingsDiagnosticSnapshot, WritesSixLinesAndAnAuditLineOfThePermissions) {
  const SettingsDiagnosticSnapshot granted{"2.0.0", true, true, true, true};
  EXPECT_EQ(granted.summary(),
            "k4t4t settings diagnostics\napp_version=2.0.0\npermission_bluetooth=true\n"
            "permission_input_monitoring=true\npermission_accessibility=true\n"
            "runtime_log_available=true");
  EXPECT_EQ(granted.auditLog(),
            "SETTINGS DIAGNOSTICS copied permission_bluetooth=true "
            "permission_input_monitoring=true permission_accessibility=true");
  const SettingsDiagnosticSnapshot mixed{"unknown", false, true, false, false};
  EXPECT_EQ(mixed.auditLog(),
            "SETTINGS DIAGNOSTICS copied permission_bluetooth=false "
            "permission_input_monitoring=true permission_accessibility=false");
}

TEST(StatisticsColumnsLayout, SizesTwoColumnsWithAWideEnoughFirst) {
  const StatisticsColumnsLayout layout{.spacing = 20};
  std::vector<double> asked;
  // Children as tall as 10000 divided by their width, so the narrower is the taller.
  const StatisticsColumnsLayout::MeasureHeight measure = [&](double width) {
    asked.push_back(width);
    return width > 0 ? 10000 / width : 1000;
  };
  const std::vector children{measure, measure};
  struct Case {
    std::optional<double> proposed;
    double first;
    double second;
  };
  const Case cases[] = {
      {1000, 411.6, 568.4}, {500, 360, 120}, {300, 360, 0}, {std::nullopt, 360, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.proposed.value_or(-1));
    asked.clear();
    const auto size = layout.sizeThatFits(c.proposed, children);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_NEAR(asked[0], c.first, 1e-9);
    EXPECT_NEAR(asked[1], c.second, 1e-9);
    EXPECT_EQ(size.width, c.proposed.value_or(0));
    EXPECT_NEAR(size.height, std::max(measure(c.first), measure(c.second)), 1e-9);
  }
  const auto frames = layout.placeSubviews({10, 5, 1000, 300}, 2);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].x, 10);
  EXPECT_NEAR(frames[0].width, 411.6, 1e-9);
  EXPECT_NEAR(frames[1].x, 10 + 411.6 + 20, 1e-9);
  EXPECT_EQ(frames[1].y, 5);
  EXPECT_EQ(frames[1].height, 300);
}

TEST(StatisticsColumnsLayout, LaysOutNothingWithOneOrThreeChildren) {
  const StatisticsColumnsLayout layout{.spacing = 20};
  const StatisticsColumnsLayout::MeasureHeight measure = [](double) { return 50.0; };
  for (const std::size_t count : {std::size_t{1}, std::size_t{3}}) {
    SCOPED_TRACE(count);
    const std::vector children(count, measure);
    EXPECT_EQ(layout.sizeThatFits(1000, children), (StatisticsColumnsLayout::Size{0, 0}));
    EXPECT_TRUE(layout.placeSubviews({0, 0, 1000, 300}, count).empty());
  }
}

TEST(ShortcutEditingTarget, IsNamedByItsButtonAndTrigger) {
  EXPECT_EQ((ShortcutEditingTarget{RemoteButton::ok, ButtonTrigger::singleClick}).id(),
            "ok-singleClick");
  EXPECT_EQ((ShortcutEditingTarget{RemoteButton::volumeUp, ButtonTrigger::longPress}).id(),
            "volume_up-longPress");
}

// ---- A binding's display ----

TEST(MappingBindingDisplay, OnlyAnEditableOrInheritedBindingMayBeWritten) {
  MappingBindingDisplay editable;
  editable.isEditable = true;
  const std::pair<MappingDisplayValue<MappingBindingDisplay>, bool> cases[] = {
      {ExplicitMappingValue<MappingBindingDisplay>{editable}, true},
      {ExplicitMappingValue<MappingBindingDisplay>{MappingBindingDisplay{}}, false},
      {InheritedMappingValue{}, true},
      {UnavailableMappingValue{}, false},
  };
  for (const auto& [display, writable] : cases) {
    EXPECT_EQ(allowsWriting(display), writable) << display.index();
  }
}

}  // namespace
}  // namespace kestrune
