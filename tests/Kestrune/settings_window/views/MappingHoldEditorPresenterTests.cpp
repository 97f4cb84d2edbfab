// The hold editor's decisions over a window on a real settings store: the cards each button is
// offered, their titles, descriptions, notes, blockers and flags, the clear button, the status
// line of the stored mode, the single-click row, and what the clear-long offer writes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Foundation/EnumTable.h"
#include "Kestrune/remote_profiles/XiaomiRemoteModel.h"
#include "Kestrune/settings_window/SettingsMappingEditor.h"
#include "Kestrune/settings_window/ports/MappingEditorPorts.h"
#include "Kestrune/settings_window/views/MappingHoldEditorPresenter.h"
#include "tests/support/settings_window/SettingsViewFixture.h"

namespace kestrune::test {
namespace {

using A = ButtonAction;
using B = RemoteButton;
using Mode = RemoteButtonHoldMode;
using T = ButtonTrigger;

class MappingHoldEditorPresenterTest : public SettingsViewTest {
 protected:
  MappingHoldEditorPresenterTest() {
    settings->profiles().remoteDeviceProfiles = {remoteProfile(1)};
    settings->profiles().selectRemoteProfile(profileUuid(1));
    settings->interaction().interactionSettings = RemoteButtonInteractionSettings{};
    makeView();
  }

  void bind(B button, T trigger, A action) {
    settings->profiles().setBaseBinding(configured(action), button, trigger, profileUuid(1));
  }
  void storeMode(B button, Mode mode) {
    auto interaction = settings->interaction().interactionSettings.get();
    interaction.modes[std::string(lumaro::toRaw(button))] = std::string(lumaro::toRaw(mode));
    settings->interaction().interactionSettings = interaction;
  }
  MappingHoldEditorLayout layout(B button) {
    return mappingHoldEditorLayout(view->ports().mappingEditor.source, texts, button,
                                   view->mapping().editingMappingProfileID.get().has_value());
  }
  static std::vector<Mode> modesOf(const MappingHoldEditorLayout& layout) {
    std::vector<Mode> modes;
    for (const auto& card : layout.cards) {
      modes.push_back(card.mode);
    }
    return modes;
  }
  static const MappingHoldOptionCard& card(const MappingHoldEditorLayout& layout, Mode mode) {
    for (const auto& card : layout.cards) {
      if (card.mode == mode) {
        return card;
      }
    }
    ADD_FAILURE() << "no card " << lumaro::toRaw(mode);
    return layout.cards.front();
  }
  std::string text(std::string_view key) { return texts.text(key); }
};

TEST_F(MappingHoldEditorPresenterTest, OkOffersTheRepeatsAndTheSidesTheHoldDownModesToo) {
  bind(B::ok, T::singleClick, A::commandCopy);
  EXPECT_EQ(modesOf(layout(B::ok)), (std::vector<Mode>{Mode::repeatSingle, Mode::repeatLong}));
  for (B side : {B::left, B::right}) {
    EXPECT_EQ(modesOf(layout(side)), (std::vector<Mode>{Mode::repeatSingle, Mode::repeatLong,
                                                        Mode::singleHold, Mode::longHold}));
  }
  const auto ok = layout(B::ok);
  EXPECT_EQ(ok.buttonName, displayName(B::ok, texts));
  EXPECT_EQ(ok.symbol, systemImage(B::ok));
}

TEST_F(MappingHoldEditorPresenterTest, AnEditedMappingProfileOffersNothingAndDisablesEveryControl) {
  bind(B::ok, T::singleClick, A::commandCopy);
  storeMode(B::ok, Mode::repeatLong);
  view->mapping().editingMappingProfileID = profileUuid(9);
  const auto edited = layout(B::ok);
  EXPECT_TRUE(edited.cards.empty());
  EXPECT_TRUE(edited.profileUnavailable);
  EXPECT_FALSE(edited.clearEnabled);
  EXPECT_EQ(edited.singleClickRow, MappingSingleClickRow::rapidPress);
  EXPECT_FALSE(edited.rapidPressEnabled);
}

TEST_F(MappingHoldEditorPresenterTest, NoStoredModeOrOnceSelectsNoCardAndCannotBeCleared) {
  bind(B::ok, T::singleClick, A::arrowUp);
  for (bool storeOnce : {false, true}) {
    if (storeOnce) {
      storeMode(B::ok, Mode::once);
    }
    const auto shown = layout(B::ok);
    EXPECT_FALSE(shown.clearEnabled) << storeOnce;
    for (const auto& card : shown.cards) {
      EXPECT_FALSE(card.selected) << lumaro::toRaw(card.mode);
    }
  }
  storeMode(B::ok, Mode::repeatSingle);
  const auto repeating = layout(B::ok);
  EXPECT_TRUE(repeating.clearEnabled);
  EXPECT_TRUE(card(repeating, Mode::repeatSingle).selected);
  EXPECT_FALSE(card(repeating, Mode::repeatLong).selected);
}

TEST_F(MappingHoldEditorPresenterTest, AnInvalidTimingBlocksEveryCardWithItsOneLine) {
  // The selected remote's model keeps a double click of 320 ms, off the 50 ms steps.
  settings->profiles().remoteDeviceProfiles = {remoteProfile(1, XiaomiRemoteModel::rc001)};
  settings->profiles().selectRemoteProfile(profileUuid(1));
  auto timings = settings->interaction().buttonGestureTimingsByModel.get();
  timings["rc001"] = RemoteButtonGestureTiming{.doubleClickMilliseconds = 320,
                                               .longPressMilliseconds = 550,
                                               .repeatSingleStartMilliseconds = std::nullopt};
  settings->interaction().buttonGestureTimingsByModel = timings;
  bind(B::left, T::singleClick, A::arrowLeft);
  bind(B::left, T::longPress, A::arrowLeft);
  const auto shown = layout(B::left);
  ASSERT_EQ(shown.cards.size(), 4u);
  for (const auto& card : shown.cards) {
    EXPECT_EQ(card.blockers,
              (std::vector<std::string>{text("button_mapping.hold.blocker.timing_invalid")}))
        << lumaro::toRaw(card.mode);
    EXPECT_FALSE(card.enabled);
    EXPECT_FALSE(card.clearLongOffer);
  }
}

TEST_F(MappingHoldEditorPresenterTest, AConfiguredLongPressBlocksTheRepeatUntilTheOfferClearsIt) {
  bind(B::ok, T::singleClick, A::arrowUp);
  ConfiguredButtonAction longPress = configured(A::customShortcut);
  longPress.shortcut = CustomKeyboardShortcut{0, 0, "A"};
  longPress.applicationProfileID = profileUuid(4);
  settings->profiles().setBaseBinding(longPress, B::ok, T::longPress, profileUuid(1));
  const std::string longSummary = view->mappingEditor().actionSummary(longPress);

  const auto blocked = card(layout(B::ok), Mode::repeatSingle);
  EXPECT_EQ(blocked.blockers, (std::vector<std::string>{texts.formatted(
                                  "button_mapping.hold.blocker.long_configured", {longSummary})}));
  EXPECT_FALSE(blocked.enabled);
  EXPECT_TRUE(blocked.clearLongOffer);
  EXPECT_TRUE(blocked.clearLongEnabled);
  EXPECT_FALSE(card(layout(B::ok), Mode::repeatLong).clearLongOffer);

  view->ports().mappingEditor.requests.clearLongPressForRepeat(B::ok);
  const ConfiguredButtonAction cleared =
      view->mappingEditor().mappingConfiguration(B::ok, T::longPress);
  EXPECT_EQ(cleared.action, A::disabled);
  EXPECT_EQ(cleared.shortcut, longPress.shortcut) << "the other fields are kept";
  EXPECT_EQ(cleared.applicationProfileID, longPress.applicationProfileID);
  const auto freed = card(layout(B::ok), Mode::repeatSingle);
  EXPECT_TRUE(freed.blockers.empty());
  EXPECT_TRUE(freed.enabled);
  EXPECT_FALSE(freed.clearLongOffer);
}

TEST_F(MappingHoldEditorPresenterTest, TheSingleClickDecidesTheRowUnderTheStatus) {
  struct Case {
    A action;
    MappingSingleClickRow row;
  };
  for (const Case& c : {Case{A::disabled, MappingSingleClickRow::none},
                        Case{A::arrowDown, MappingSingleClickRow::help},
                        Case{A::commandCopy, MappingSingleClickRow::rapidPress}}) {
    bind(B::menu, T::singleClick, c.action);
    EXPECT_EQ(layout(B::menu).singleClickRow, c.row) << lumaro::toRaw(c.action);
  }
  // The switch shows the stored flag and writes it.
  EXPECT_FALSE(layout(B::menu).rapidPressOn);
  EXPECT_TRUE(layout(B::menu).rapidPressEnabled);
  settings->profiles().setAllowsRapidPress(true, B::menu);
  EXPECT_TRUE(layout(B::menu).rapidPressOn);
}

TEST_F(MappingHoldEditorPresenterTest, TitlesNameTheHeldActionAndDescriptionsAreFormatted) {
  bind(B::left, T::singleClick, A::arrowUp);
  bind(B::left, T::longPress, A::volumeUp);
  const std::string volume = displayName(A::volumeUp, texts);
  const auto shown = layout(B::left);
  EXPECT_EQ(card(shown, Mode::repeatSingle).title,
            text("button_mapping.hold_mode.repeatsingle") + " \u2191");
  EXPECT_EQ(card(shown, Mode::repeatLong).title,
            text("button_mapping.hold_mode.repeatlong") + " " + volume);
  EXPECT_EQ(card(shown, Mode::singleHold).description,
            texts.formatted("button_mapping.hold.single_hold.description", {"\u2191"}));
  EXPECT_EQ(card(shown, Mode::longHold).description,
            texts.formatted("button_mapping.hold.long_hold.description", {volume, volume}));
  EXPECT_EQ(card(shown, Mode::repeatSingle).description,
            text("button_mapping.hold.repeat_single.description"));
  EXPECT_TRUE(card(shown, Mode::repeatSingle).notes.empty());
  EXPECT_EQ(card(shown, Mode::longHold).notes,
            (std::vector<std::string>{text("button_mapping.hold.long_action"),
                                      text("button_mapping.hold.timing_help")}));
  // The single hold waits for a double click only while one is bound.
  EXPECT_EQ(card(shown, Mode::singleHold).notes,
            (std::vector<std::string>{text("button_mapping.hold.single_action")}));
  bind(B::left, T::doubleClick, A::escape);
  EXPECT_EQ(card(layout(B::left), Mode::singleHold).notes,
            (std::vector<std::string>{text("button_mapping.hold.single_action"),
                                      text("button_mapping.hold.wait_double")}));
}

TEST_F(MappingHoldEditorPresenterTest, TheStatusLineJoinsTheStoredModesBlockersElseItsReason) {
  bind(B::ok, T::singleClick, A::commandCopy);
  bind(B::ok, T::longPress, A::volumeUp);
  storeMode(B::ok, Mode::repeatSingle);
  const auto& editor = view->ports().mappingEditor.source;
  const auto snapshot = editor.mappingHoldSnapshot(B::ok);
  const auto blockers = snapshot.blockers(Mode::repeatSingle);
  ASSERT_EQ(blockers.size(), 2u) << "not repeatable and the long press configured";
  EXPECT_EQ(layout(B::ok).statusLine, holdBlockerText(blockers[0], editor, texts) + " " +
                                          holdBlockerText(blockers[1], editor, texts));

  storeMode(B::ok, Mode::once);
  EXPECT_EQ(layout(B::ok).statusLine, std::nullopt);
}

}  // namespace
}  // namespace kestrune::test
