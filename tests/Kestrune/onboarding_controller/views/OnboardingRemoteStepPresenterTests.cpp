// The remote step's and the controls step's decisions without Qt: the pairing guide of each
// source, the physical remote's cards with the voice-button mistake, which parts of its page
// stand, the web remote's session card, button card and retry in each state, the buttons each
// remote offers with its cells, the slots and the progress row, and every key these tables hold
// in both string tables.

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Foundation/EnumTable.h"
#include "Kestrune/onboarding/FirstUseDiagnosticContext.h"
#include "Kestrune/onboarding_controller/views/OnboardingRemoteStepPresenter.h"
#include "tests/support/StringTables.h"

// Named apart from the other presenter tests it is compiled with.
namespace kestrune::remote_step_presenter_tests {
namespace {

using lumaro::viewkit::ColorSpec;
using lumaro::viewkit::FontWeight;
using lumaro::viewkit::SystemColor;
using lumaro_mac_remote_core::WebRemoteSessionState;
using Source = OnboardingControlSource;
using B = RemoteButton;
using Keys = std::vector<std::string_view>;

const ColorSpec kGreen = ColorSpec::system(SystemColor::green);
const ColorSpec kSecondary = ColorSpec::system(SystemColor::secondary);

std::vector<WebRemoteSessionState> everySessionState() {
  return {WebRemoteSessionState{WebRemoteSessionState::WaitingForPhone{"https://j", "1234", {}}},
          WebRemoteSessionState{WebRemoteSessionState::AwaitingApproval{"https://j", "1234", "P"}},
          WebRemoteSessionState{WebRemoteSessionState::Connected{"Phone"}},
          WebRemoteSessionState{WebRemoteSessionState::Failed{"lost"}},
          WebRemoteSessionState{WebRemoteSessionState::Disabled{}},
          WebRemoteSessionState{WebRemoteSessionState::Unavailable{}},
          WebRemoteSessionState{WebRemoteSessionState::Connecting{}}};
}

// ---- The physical-remote page ----

TEST(OnboardingPhysicalRemotePresenter, eachSourceHasItsPairingGuide) {
  const OnboardingPairingGuide xiaomi = physicalRemotePairingGuide(Source::xiaomiRemote);
  EXPECT_EQ(xiaomi.titleKey, "onboarding.remote.first_pairing.title");
  EXPECT_EQ(xiaomi.stepKeys,
            (Keys{"onboarding.remote.first_pairing.wake", "onboarding.remote.first_pairing.pair"}));
  const OnboardingPairingGuide siri = physicalRemotePairingGuide(Source::siriRemote);
  EXPECT_EQ(siri.titleKey, "onboarding.remote.siri_pairing.title");
  ASSERT_EQ(siri.stepKeys.size(), 5U);
  EXPECT_EQ(siri.stepKeys.back(), "onboarding.remote.siri_pairing.step5");
  const OnboardingPairingGuide chromecast = physicalRemotePairingGuide(Source::chromecastRemote);
  EXPECT_EQ(chromecast.titleKey, "onboarding.remote.chromecast_pairing.title");
  EXPECT_EQ(chromecast.stepKeys, (Keys{"onboarding.remote.chromecast_pairing.first",
                                       "onboarding.remote.chromecast_pairing.second"}));
  // Any other source gets the Xiaomi remote's guide.
  for (const Source other : {Source::unselected, Source::appleCompanion, Source::webRemote}) {
    EXPECT_EQ(physicalRemotePairingGuide(other), xiaomi) << lumaro::toRaw(other);
  }
  EXPECT_EQ(pairingStepSymbol(1), "1.circle.fill");
  EXPECT_EQ(pairingStepSymbol(5), "5.circle.fill");
}

TEST(OnboardingPhysicalRemotePresenter, theVoiceButtonMistakeIsAVoicePressWithNoOtherButton) {
  using Kind = FirstUseRemoteInputKind;
  EXPECT_TRUE(isVoiceButtonMistake({2, 0, Kind::voice}));
  EXPECT_FALSE(isVoiceButtonMistake({2, 1, Kind::voice})) << "a button was seen before";
  EXPECT_FALSE(isVoiceButtonMistake({1, 1, Kind::control}));
  EXPECT_FALSE(isVoiceButtonMistake({}));
}

TEST(OnboardingPhysicalRemotePresenter, theCardsFollowTheConnectionTheButtonsAndTheMistake) {
  EXPECT_EQ(physicalRemoteConnectionCard(true, false),
            (OnboardingCheckCard{"checkmark.circle.fill", "onboarding.remote.connected",
                                 "onboarding.remote.connected_detail", true, std::nullopt}));
  EXPECT_EQ(physicalRemoteConnectionCard(false, true),
            (OnboardingCheckCard{"dot.radiowaves.left.and.right", "onboarding.remote.hid_connected",
                                 "onboarding.remote.hid_connected_detail", false, std::nullopt}));
  EXPECT_EQ(physicalRemoteConnectionCard(false, false).titleKey, "onboarding.remote.searching");

  // The mistake: the triangle in orange, incomplete.
  EXPECT_EQ(physicalRemoteButtonCard(false, true),
            (OnboardingCheckCard{"exclamationmark.triangle.fill",
                                 "onboarding.remote.voice_button_mistake.title",
                                 "onboarding.remote.voice_button_mistake.detail", false,
                                 ColorSpec::system(SystemColor::orange)}));
  EXPECT_EQ(physicalRemoteButtonCard(false, false),
            (OnboardingCheckCard{"button.programmable", "onboarding.remote.button_waiting",
                                 "onboarding.remote.button_waiting_detail", false, std::nullopt}));
  EXPECT_EQ(physicalRemoteButtonCard(true, false),
            (OnboardingCheckCard{"checkmark.circle.fill", "onboarding.remote.button_received",
                                 "onboarding.remote.button_detail", true, std::nullopt}));
  // The mistake decides the texts, the buttons seen alone the completion.
  const OnboardingCheckCard both = physicalRemoteButtonCard(true, true);
  EXPECT_EQ(both.titleKey, "onboarding.remote.voice_button_mistake.title");
  EXPECT_TRUE(both.complete);
}

TEST(OnboardingPhysicalRemotePresenter,
     theBluetoothButtonWhileNotConnectedTheHCIPanelForChromecast) {
  EXPECT_EQ(physicalRemoteParts(Source::xiaomiRemote, true), (OnboardingPhysicalRemoteParts{}));
  EXPECT_EQ(physicalRemoteParts(Source::xiaomiRemote, false),
            (OnboardingPhysicalRemoteParts{.bluetoothSettingsButton = true, .hciControls = false}));
  EXPECT_EQ(physicalRemoteParts(Source::chromecastRemote, true),
            (OnboardingPhysicalRemoteParts{.bluetoothSettingsButton = false, .hciControls = true}));
  EXPECT_EQ(physicalRemoteParts(Source::chromecastRemote, false),
            (OnboardingPhysicalRemoteParts{.bluetoothSettingsButton = true, .hciControls = true}));
}

// ---- The web-remote page ----

TEST(OnboardingWebRemotePresenter, eachSessionStateHasItsTitleAndOnlyAnEndedOneARetry) {
  const Keys titles = {"onboarding.web_remote.waiting",   "onboarding.web_remote.waiting",
                       "onboarding.web_remote.connected", "onboarding.web_remote.unavailable",
                       "onboarding.web_remote.preparing", "onboarding.web_remote.unavailable",
                       "onboarding.web_remote.connecting"};
  const std::vector<bool> retries = {false, false, false, true, true, true, false};
  const auto states = everySessionState();
  for (std::size_t index = 0; index < states.size(); ++index) {
    SCOPED_TRACE(titles[index]);
    const OnboardingCheckCard card = webRemoteSessionCard(states[index]);
    EXPECT_EQ(card.titleKey, titles[index]);
    EXPECT_EQ(webRemoteConnectionTitle(states[index]), titles[index]);
    EXPECT_EQ(card.detailKey, "connection.web.unavailable_help");
    const bool connected = states[index].is<WebRemoteSessionState::Connected>();
    EXPECT_EQ(card.complete, connected);
    EXPECT_EQ(card.icon, connected ? "checkmark.circle.fill" : "qrcode.viewfinder");
    EXPECT_EQ(showsWebRemoteRetry(states[index]), retries[index]);
  }
  EXPECT_EQ(controllerButtonStatusCard(false, kWebRemoteButtonDetailKey).detailKey,
            "onboarding.web_remote.button_detail");
  EXPECT_EQ(controllerButtonStatusCard(true, kWebRemoteButtonDetailKey),
            (OnboardingCheckCard{"checkmark.circle.fill", "onboarding.remote.button_received",
                                 "onboarding.remote.button_detail", true, std::nullopt}));
}

// ---- The controls page ----

TEST(OnboardingControlsPresenter, eachPhysicalRemoteOffersItsButtonsInOrder) {
  EXPECT_EQ(controlsButtons(Source::xiaomiRemote),
            (std::vector{B::power, B::up, B::left, B::ok, B::right, B::down, B::back, B::volumeUp,
                         B::home, B::volumeDown, B::menu, B::tv}));
  EXPECT_EQ(controlsButtons(Source::siriRemote),
            (std::vector{B::power, B::up, B::left, B::ok, B::right, B::down, B::back, B::volumeUp,
                         B::volumeDown, B::tv, B::playPause, B::mute}));
  EXPECT_EQ(controlsButtons(Source::chromecastRemote),
            (std::vector{B::power, B::up, B::left, B::ok, B::right, B::down, B::back, B::home,
                         B::volumeUp, B::volumeDown, B::mute, B::youtube, B::netflix, B::input}));
  for (const Source other : {Source::unselected, Source::appleCompanion, Source::webRemote}) {
    EXPECT_EQ(controlsButtons(other), std::nullopt) << lumaro::toRaw(other);
    EXPECT_TRUE(controlsCells(other, {B::ok}).empty());
  }
  EXPECT_EQ(controlsDetailKey(Source::chromecastRemote), "onboarding.controls.chromecast.detail");
  EXPECT_EQ(controlsDetailKey(Source::appleCompanion),
            "onboarding.controls.apple_companion.detail");
}

TEST(OnboardingControlsPresenter, aTriedCellIsTickedOnGreenAndAButtonOutsideTheListHasNone) {
  const std::vector<OnboardingControlCell> cells =
      controlsCells(Source::siriRemote, {B::ok, B::home});
  ASSERT_EQ(cells.size(), 12U);
  int tried = 0;
  for (const OnboardingControlCell& cell : cells) {
    EXPECT_NE(cell.button, B::home) << "the Siri Remote's list has no home";
    tried += cell.tried ? 1 : 0;
  }
  EXPECT_EQ(tried, 1);
  EXPECT_EQ(cells[3], (OnboardingControlCell{B::ok,
                                             true,
                                             {"checkmark.circle.fill", kGreen},
                                             FontWeight::semibold,
                                             ColorSpec::system(SystemColor::green, 0.1)}));
  EXPECT_EQ(cells[0], (OnboardingControlCell{B::power,
                                             false,
                                             {"circle", kSecondary},
                                             FontWeight::regular,
                                             ColorSpec::system(SystemColor::primary, 0.035)}));
}

TEST(OnboardingControlsPresenter, slotsAndDotsFillFromTheLeftByTheNumberTried) {
  const auto slots = controlsSlots(2);
  EXPECT_EQ(slots[0], (OnboardingControlSlot{1, true, {"checkmark.circle.fill", kGreen}}));
  EXPECT_EQ(slots[1].filled, true);
  EXPECT_EQ(slots[2], (OnboardingControlSlot{3, false, {"circle", kSecondary}}));

  const OnboardingControlsProgress two = controlsProgress(2);
  EXPECT_EQ(two.statusKey, "onboarding.controls.waiting");
  EXPECT_EQ(two.dots[1].color, kGreen);
  EXPECT_EQ(two.dots[2].symbol, "circle");
  for (const std::size_t count : {3U, 5U}) {
    const OnboardingControlsProgress ready = controlsProgress(count);
    EXPECT_EQ(ready.statusKey, "onboarding.controls.ready");
    EXPECT_EQ(ready.dots[2], (OnboardingProgressMark{"checkmark.circle.fill", kGreen}));
  }
}

// ---- Keys ----

TEST(OnboardingRemoteStepPresenter, everyKeyIsInBothTables) {
  std::set<std::string> keys = {
      std::string(kPhysicalRemoteTitleKey),
      std::string(kPhysicalRemoteDetailKey),
      std::string(kOpenBluetoothKey),
      std::string(kWebRemoteTitleKey),
      std::string(kWebRemoteDetailKey),
      std::string(kWebRemoteButtonDetailKey),
      std::string(kWebRetryKey),
      std::string(kControlsTitleKey),
      std::string(kControlsSlotFormatKey),
      std::string(kSecureInputTitleKey),
      std::string(kSecureInputDetailKey),
      std::string(kSecureInputRecheckKey),
      std::string(kSecureInputHelpKey),
      std::string(kChromecastDeferHelpKey),
  };
  const auto addCard = [&](const OnboardingCheckCard& card) {
    keys.emplace(card.titleKey);
    keys.emplace(card.detailKey);
  };
  for (const Source source : lumaro::allCases<Source>()) {
    const OnboardingPairingGuide guide = physicalRemotePairingGuide(source);
    keys.emplace(guide.titleKey);
    keys.insert(guide.stepKeys.begin(), guide.stepKeys.end());
    keys.emplace(controlsDetailKey(source));
  }
  for (const bool first : {false, true}) {
    for (const bool second : {false, true}) {
      addCard(physicalRemoteConnectionCard(first, second));
      addCard(physicalRemoteButtonCard(first, second));
    }
  }
  for (const WebRemoteSessionState& state : everySessionState()) {
    addCard(webRemoteSessionCard(state));
  }
  for (const std::size_t count : {0U, 3U}) {
    keys.emplace(controlsProgress(count).statusKey);
  }
  for (const OnboardingStep destination : {OnboardingStep::audio, OnboardingStep::complete}) {
    keys.emplace(chromecastDeferralTitleKey(destination));
  }
  const test::StringTable english = test::englishStringTable();
  const test::StringTable chinese = test::chineseStringTable();
  for (const std::string& key : keys) {
    EXPECT_TRUE(english.contains(key)) << key;
    EXPECT_TRUE(chinese.contains(key)) << key;
  }
}

}  // namespace
}  // namespace kestrune::remote_step_presenter_tests
