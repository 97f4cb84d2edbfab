// The remote step's physical-remote and web-remote pages and the controls page on Qt's offscreen
// platform, over a controller on a simulated Mac (a settings store in memory, a recording
// coordinator, a virtual main queue) and the application's own string tables: the pairing guide,
// the cards with the voice-button mistake, the Bluetooth settings button through the probe, the
// HCI button panel and where it stands, the web remote's retry, the grid, the slots and the
// progress row, the secure-input warning falling due on the virtual clock and its Recheck, and
// the Chromecast remote's deferral; and renders of the physical-remote page with the mistake, the
// web-remote page and the web-remote and Chromecast controls pages, light and dark, compared with
// their reviewed references (references/, refreshed by scripts/refresh-render-references.sh) and
// kept under the build folder (renders/onboarding/).

#include <gtest/gtest.h>

#include <QApplication>
#include <QIcon>
#include <QTest>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Foundation/Log.h"
#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/onboarding_controller/OnboardingController.h"
#include "Kestrune/onboarding_controller/OnboardingInteractionProbe.h"
#include "Kestrune/onboarding_controller/views/OnboardingRemoteStepPresenter.h"
#include "Kestrune/onboarding_controller/views/OnboardingView.h"
#include "Kestrune/settings/GeneralPreferencesStore.h"
#include "Kestrune/settings/OnboardingSettingsStore.h"
#include "Kestrune/theme/K4T4TTheme.h"
#include "Platform/bundle/ResourceBundle.h"
#include "ViewKit/Annotations.h"
#include "ViewKit/Button.h"
#include "ViewKit/Environment.h"
#include "ViewKit/Render.h"
#include "ViewKit/SymbolImage.h"
#include "ViewKit/Symbols.h"
#include "ViewKit/Text.h"
#include "ViewKit/Toggle.h"
#include "tests/Kestrune/onboarding_controller/views/OnboardingWindowTest.h"
#include "tests/support/QtReferenceImage.h"
#include "tests/support/TestTextTable.h"
#include "tests/support/onboarding_controller/OnboardingControllerFixture.h"

// Named apart from the other view tests it is compiled with.
namespace kestrune::remote_step_page_tests {
namespace {

using lumaro::platform::BluetoothAuthorization;
using lumaro::viewkit::Appearance;
using lumaro::viewkit::Button;
using lumaro::viewkit::ColorSpec;
using lumaro::viewkit::SymbolImage;
using lumaro::viewkit::SystemColor;
using lumaro::viewkit::Text;
using lumaro::viewkit::Toggle;
using lumaro_mac_remote_core::WebRemoteSessionState;
using Step = OnboardingStep;
using Source = OnboardingControlSource;
using Lines = std::vector<std::string>;

using test::find;

// The names of the visible descendants whose names begin with `prefix`, in their order.
Lines namesStartingWith(const QWidget* root, const QString& prefix) {
  Lines names;
  for (const QWidget* child : root->findChildren<QWidget*>()) {
    if (child->objectName().startsWith(prefix) && !child->isHidden()) {
      names.push_back(child->objectName().toStdString());
    }
  }
  return names;
}

class OnboardingRemoteStepPageTest : public test::OnboardingWindowTest {
 protected:
  OnboardingView& makeView(bool withProbe = false) {
    OnboardingController::Options options;
    options.selectableControlSources = {Source::xiaomiRemote, Source::siriRemote,
                                        Source::chromecastRemote};
    makeWindow(std::move(options), withProbe);
    controller().appear();
    settle();
    return *view_;
  }
  // The view on `step` with `source` chosen.
  OnboardingView& show(Step step, Source source, bool withProbe = false) {
    settings().onboarding().setOnboardingControlSource(source);
    settings().onboarding().setOnboardingStep(step);
    return makeView(withProbe);
  }
  void advance(lumaro::Duration by) {
    window_.advance(by);
    settle();
  }
  void grantEveryPermission() {
    window_.permissions = {BluetoothAuthorization::allowedAlways, true, true};
    window_.roles().permissions.refreshPermissionStates();
    settle();
  }
  void click(QWidget* control) {
    ASSERT_NE(control, nullptr);
    QTest::mouseClick(control, Qt::LeftButton, Qt::NoModifier, control->rect().center());
    settle();
  }

  OnboardingController& controller() { return view_->adapter()->controller(); }
  // Changes the view's controller's state as the controller's operations would.
  void arrange(const std::function<void(OnboardingControllerState&)>& change) {
    window_.arrange(change);
    settle();
  }
  AppSettings& settings() { return *window_.settings; }
  test::RecordingOnboardingCoordinator& coordinator() { return window_.coordinator; }
  std::string text(std::string_view key) { return localization_.text(key); }
  QWidget* page(const char* name) const {
    return find<QWidget>(view_.get(), QString("onboarding.page.") + name);
  }
  Lines cardTexts(const QWidget* card) const {
    return {find<Text>(card, "title")->text().toStdString(),
            find<Text>(card, "detail")->text().toStdString()};
  }
};

TEST(OnboardingRemoteStepSymbols, everySymbolThePagesShowHasADrawing) {
  std::vector<std::string> names = {std::string(kSecureInputSymbol), "circle",
                                    "checkmark.circle.fill"};
  for (std::size_t position = 1; position <= 5; ++position) {
    names.push_back(pairingStepSymbol(position));
  }
  for (const bool first : {false, true}) {
    for (const bool second : {false, true}) {
      names.emplace_back(physicalRemoteConnectionCard(first, second).icon);
      names.emplace_back(physicalRemoteButtonCard(first, second).icon);
    }
  }
  names.emplace_back(webRemoteSessionCard(WebRemoteSessionState{}).icon);
  for (const std::string& name : names) {
    EXPECT_TRUE(lumaro::viewkit::hasSymbol(name)) << name;
  }
}

// ---- The physical-remote page ----

TEST_F(OnboardingRemoteStepPageTest, theGuideNumbersEachSourcesSteps) {
  struct Case {
    Source source;
    std::size_t steps;
  };
  for (const Case& c : {Case{Source::siriRemote, 5}, Case{Source::chromecastRemote, 2},
                        Case{Source::xiaomiRemote, 2}}) {
    SCOPED_TRACE(std::string(lumaro::toRaw(c.source)));
    show(Step::remote, c.source);
    const OnboardingPairingGuide guide = physicalRemotePairingGuide(c.source);
    QWidget* card = find<QWidget>(page("physicalRemote"), "remote.pairing-guide");
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(find<Text>(card, "title")->text().toStdString(), text(guide.titleKey));
    EXPECT_EQ(namesStartingWith(card, "step.").size(), c.steps);
    QWidget* last = find<QWidget>(card, QString("step.%1").arg(c.steps));
    EXPECT_EQ(find<SymbolImage>(last, "icon")->name(), pairingStepSymbol(c.steps));
    EXPECT_EQ(find<Text>(last, "text")->text().toStdString(), text(guide.stepKeys.back()));
  }
}

TEST_F(OnboardingRemoteStepPageTest,
       theVoiceButtonAloneTurnsTheButtonCardOrangeUntilAnotherButton) {
  show(Step::remote, Source::xiaomiRemote);
  QWidget* card = find<QWidget>(page("physicalRemote"), "remote.button");
  EXPECT_EQ(cardTexts(card), (Lines{text("onboarding.remote.button_waiting"),
                                    text("onboarding.remote.button_waiting_detail")}));

  window_.roles().remoteInputs.recordRemoteVoiceButtonPress();
  settle();
  card = find<QWidget>(page("physicalRemote"), "remote.button");
  EXPECT_EQ(cardTexts(card), (Lines{text("onboarding.remote.voice_button_mistake.title"),
                                    text("onboarding.remote.voice_button_mistake.detail")}));
  const SymbolImage* icon = find<SymbolImage>(card, "icon");
  EXPECT_EQ(icon->name(), "exclamationmark.triangle.fill");
  EXPECT_EQ(icon->color(), ColorSpec::system(SystemColor::orange));

  coordinator().lastPress = RemoteButton::ok;
  settle();
  card = find<QWidget>(page("physicalRemote"), "remote.button");
  EXPECT_EQ(cardTexts(card), (Lines{text("onboarding.remote.button_received"),
                                    text("onboarding.remote.button_detail")}));
  EXPECT_EQ(find<SymbolImage>(card, "icon")->color(), ColorSpec::system(SystemColor::green));
  // The gate counts the button as a connection, and so does the connection card.
  EXPECT_EQ(cardTexts(find<QWidget>(page("physicalRemote"), "remote.connection"))[0],
            text("onboarding.remote.connected"));
}

TEST_F(OnboardingRemoteStepPageTest, theBluetoothButtonAndTheHCIPanelStandWhereTheyShould) {
  coordinator().hciCandidate = true;
  // A connected Xiaomi remote: neither.
  coordinator().connectedSources = {Source::xiaomiRemote};
  show(Step::remote, Source::xiaomiRemote);
  EXPECT_EQ(find<Button>(page("physicalRemote"), "bluetooth.settings.open"), nullptr);
  EXPECT_EQ(find<QWidget>(page("physicalRemote"), "chromecast.hci"), nullptr);
  EXPECT_EQ(
      cardTexts(find<QWidget>(page("physicalRemote"), "remote.connection")),
      (Lines{text("onboarding.remote.connected"), text("onboarding.remote.connected_detail")}));

  // The Chromecast remote: the panel, connected or not.
  coordinator().connectedSources = {};
  settings().onboarding().setOnboardingControlSource(Source::chromecastRemote);
  settle();
  EXPECT_NE(find<Button>(page("physicalRemote"), "bluetooth.settings.open"), nullptr);
  EXPECT_NE(find<QWidget>(page("physicalRemote"), "chromecast.hci"), nullptr);
  coordinator().connectedSources = {Source::chromecastRemote};
  coordinator().willChange.emit();
  settle();
  EXPECT_EQ(find<Button>(page("physicalRemote"), "bluetooth.settings.open"), nullptr);
  EXPECT_NE(find<QWidget>(page("physicalRemote"), "chromecast.hci"), nullptr);

  // Without the build's candidate switch nothing of the panel.
  coordinator().hciCandidate = false;
  coordinator().willChange.emit();
  settle();
  EXPECT_EQ(find<QWidget>(page("physicalRemote"), "chromecast.hci"), nullptr);
}

TEST_F(OnboardingRemoteStepPageTest, theHCIPanelGoesThroughTheCoordinator) {
  coordinator().hciCandidate = true;
  coordinator().hciUsable = true;
  coordinator().hciStatus = K4T4THCIStatus::authorizationNeeded;
  show(Step::controls, Source::chromecastRemote);
  QWidget* panel = find<QWidget>(page("controls"), "chromecast.hci");
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(find<Text>(panel, "status")->text().toStdString(),
            text("k4t4t.hci.status.authorization_needed"));
  click(find<Toggle>(panel, "chromecast.hci.toggle"));
  EXPECT_EQ(coordinator().calls.back(), "setK4HCIEnabled(true)");
  EXPECT_FALSE(settings().preferences().chromecastHCIButtonsEnabled.get())
      << "the coordinator stores it";

  // The stored switch on: the authorize stands, and starts the channel.
  settings().preferences().chromecastHCIButtonsEnabled = true;
  settle();
  click(
      find<Button>(find<QWidget>(page("controls"), "chromecast.hci"), "chromecast.hci.authorize"));
  EXPECT_EQ(coordinator().calls.back(), "authorizeK4HCI");
}

TEST_F(OnboardingRemoteStepPageTest, theBluetoothSettingsGoToTheProbeAndOpenNothing) {
  show(Step::remote, Source::xiaomiRemote, true);
  ASSERT_EQ(probe_->actions.count("bluetooth.settings.open"), 1U);
  probe_->actions.at("bluetooth.settings.open")();
  EXPECT_EQ(probe_->openedURLs, Lines{"x-apple.systempreferences:com.apple.BluetoothSettings"});
  EXPECT_TRUE(window_.workspace.openedURLs().empty());
}

// ---- The web-remote page ----

TEST_F(OnboardingRemoteStepPageTest, theRetryStandsWhileTheSessionCannotRunAndStaysAfterAClick) {
  // Entering the step rejects a session that is over once; then the session is switched off.
  show(Step::remote, Source::webRemote);
  coordinator().webState = WebRemoteSessionState{WebRemoteSessionState::Disabled{}};
  settle();
  QWidget* session = find<QWidget>(page("webRemote"), "web.session");
  EXPECT_EQ(cardTexts(session), (Lines{text("onboarding.web_remote.preparing"),
                                       text("connection.web.unavailable_help")}));
  lumaro::ScopedLogCapture log;
  coordinator().calls.clear();
  click(find<Button>(page("webRemote"), "web.retry"));
  EXPECT_EQ(coordinator().calls, Lines{"setWebRemoteState"});
  EXPECT_EQ(log.linesStartingWith("WEB REMOTE"),
            Lines{"WEB REMOTE phase=rejected reason=backend_not_included"});
  EXPECT_EQ(cardTexts(find<QWidget>(page("webRemote"), "web.session"))[0],
            text("onboarding.web_remote.unavailable"));
  EXPECT_NE(find<Button>(page("webRemote"), "web.retry"), nullptr);

  struct Case {
    WebRemoteSessionState state;
    bool retry;
  };
  const Case cases[] = {
      {WebRemoteSessionState{WebRemoteSessionState::Connected{"Phone"}}, false},
      {WebRemoteSessionState{WebRemoteSessionState::WaitingForPhone{}}, false},
      {WebRemoteSessionState{WebRemoteSessionState::AwaitingApproval{}}, false},
      {WebRemoteSessionState{WebRemoteSessionState::Connecting{}}, false},
      {WebRemoteSessionState{WebRemoteSessionState::Failed{"lost"}}, true},
  };
  for (const Case& c : cases) {
    coordinator().webState = c.state;
    settle();
    EXPECT_EQ(find<Button>(page("webRemote"), "web.retry") != nullptr, c.retry);
  }
  // Connected: the session card is complete. Buttons complete the button card in any state.
  coordinator().webState = WebRemoteSessionState{WebRemoteSessionState::Connected{"Phone"}};
  settle();
  EXPECT_EQ(find<SymbolImage>(find<QWidget>(page("webRemote"), "web.session"), "icon")->name(),
            "checkmark.circle.fill");
  coordinator().webState = WebRemoteSessionState{WebRemoteSessionState::Failed{"lost"}};
  window_.roles().remoteInputs.recordRemoteControlButtons({RemoteButton::ok}, "web_remote");
  settle();
  EXPECT_EQ(
      cardTexts(find<QWidget>(page("webRemote"), "web.button")),
      (Lines{text("onboarding.remote.button_received"), text("onboarding.remote.button_detail")}));
}

// ---- The controls page ----

TEST_F(OnboardingRemoteStepPageTest, eachRemotesCellsInOrderAndTheDotsCountEveryTriedButton) {
  show(Step::controls, Source::chromecastRemote);
  Lines expected;
  const std::vector<RemoteButton> buttons = *controlsButtons(Source::chromecastRemote);
  for (const RemoteButton button : buttons) {
    expected.push_back("controls.button." + std::string(lumaro::toRaw(button)));
  }
  EXPECT_EQ(namesStartingWith(page("controls"), "controls.button."), expected);
  EXPECT_EQ(find<Text>(find<QWidget>(page("controls"), "controls.button.youtube"), "name")
                ->text()
                .toStdString(),
            displayName(RemoteButton::youtube, localization_));

  // Two tried, one of them not in the list: the dots advance, one cell turns green.
  arrange([](OnboardingControllerState& state) {
    state.testedControlButtons = {RemoteButton::ok, RemoteButton::menu};
  });
  settle();
  QWidget* progress = find<QWidget>(page("controls"), "controls.progress");
  EXPECT_EQ(find<SymbolImage>(progress, "dot.2")->name(), "checkmark.circle.fill");
  EXPECT_EQ(find<SymbolImage>(progress, "dot.3")->name(), "circle");
  EXPECT_EQ(find<Text>(progress, "status")->text().toStdString(),
            text("onboarding.controls.waiting"));
  EXPECT_EQ(namesStartingWith(page("controls"), "controls.button.menu"), Lines{});
  const auto* ok = find<QWidget>(page("controls"), "controls.button.ok");
  EXPECT_EQ(find<SymbolImage>(ok, "state")->name(), "checkmark.circle.fill");

  arrange([](OnboardingControllerState& state) {
    state.testedControlButtons.insert(RemoteButton::up);
  });
  settle();
  progress = find<QWidget>(page("controls"), "controls.progress");
  EXPECT_EQ(find<SymbolImage>(progress, "dot.3")->name(), "checkmark.circle.fill");
  EXPECT_EQ(find<Text>(progress, "status")->text().toStdString(),
            text("onboarding.controls.ready"));
}

TEST_F(OnboardingRemoteStepPageTest, theCompanionsFillThreeNumberedSlotsFromTheLeft) {
  for (const Source source : {Source::webRemote, Source::appleCompanion}) {
    SCOPED_TRACE(std::string(lumaro::toRaw(source)));
    show(Step::controls, source);
    EXPECT_EQ(namesStartingWith(page("controls"), "controls.button."), Lines{});
    arrange([](OnboardingControllerState& state) {
      state.testedControlButtons = {RemoteButton::volumeDown, RemoteButton::power};
    });
    settle();
    EXPECT_EQ(namesStartingWith(page("controls"), "controls.slot."),
              (Lines{"controls.slot.1", "controls.slot.2", "controls.slot.3"}));
    for (const int number : {1, 2, 3}) {
      QWidget* slot = find<QWidget>(page("controls"), QString("controls.slot.%1").arg(number));
      EXPECT_EQ(find<SymbolImage>(slot, "state")->name(),
                number <= 2 ? "checkmark.circle.fill" : "circle");
      EXPECT_EQ(
          find<Text>(slot, "text")->text().toStdString(),
          localization_.formatted("onboarding.controls.mobile_slot", {std::to_string(number)}));
    }
  }
}

// ---- The secure-input warning and the Chromecast remote's deferral ----

TEST_F(OnboardingRemoteStepPageTest, theWarningAppearsAtThreeSecondsAndRecheckHidesIt) {
  window_.inputSession.setSecureEventInputEnabled(true);
  coordinator().connectedSources = {Source::siriRemote};
  show(Step::remote, Source::siriRemote);
  advance(lumaro::fromSeconds(2.0));
  EXPECT_EQ(find<QWidget>(page("physicalRemote"), "secure-input.warning"), nullptr);
  advance(lumaro::fromSeconds(1.0));
  QWidget* warning = find<QWidget>(page("physicalRemote"), "secure-input.warning");
  ASSERT_NE(warning, nullptr);
  EXPECT_EQ(find<Text>(warning, "title")->text().toStdString(),
            text("onboarding.secure_input.title"));
  Button* recheck = find<Button>(warning, "secure-input.recheck");
  ASSERT_NE(recheck, nullptr);
  EXPECT_EQ(recheck->buttonStyle(), lumaro::viewkit::ButtonStyle::borderedProminent);

  coordinator().calls.clear();
  click(recheck);
  EXPECT_EQ(coordinator().calls, Lines{"applyHIDSettings(true, true)"});
  EXPECT_EQ(find<QWidget>(page("physicalRemote"), "secure-input.warning"), nullptr);
}

TEST_F(OnboardingRemoteStepPageTest, theDeferralButtonMovesOnWhileItsConditionsHold) {
  window_.permissions = {BluetoothAuthorization::allowedAlways, true, true};
  coordinator().connectedSources = {Source::chromecastRemote};
  show(Step::remote, Source::chromecastRemote);
  Button* defer = find<Button>(page("physicalRemote"), "chromecast.defer-button-check");
  ASSERT_NE(defer, nullptr);
  EXPECT_EQ(defer->text().toStdString(), text("onboarding.chromecast.configure_voice_first"));
  EXPECT_EQ(lumaro::viewkit::plainToolTip(defer).toStdString(),
            text("onboarding.chromecast.check_buttons_later_help"));

  // Drawn before the remote went away: the click does nothing.
  coordinator().connectedSources = {};
  QTest::mouseClick(defer, Qt::LeftButton, Qt::NoModifier, defer->rect().center());
  EXPECT_EQ(settings().onboarding().onboardingStep.get(), Step::remote);
  coordinator().willChange.emit();
  settle();
  EXPECT_EQ(find<Button>(page("physicalRemote"), "chromecast.defer-button-check"), nullptr);

  coordinator().connectedSources = {Source::chromecastRemote};
  coordinator().willChange.emit();
  settle();
  click(find<Button>(page("physicalRemote"), "chromecast.defer-button-check"));
  EXPECT_EQ(settings().onboarding().onboardingStep.get(), Step::audio);

  // The Xiaomi remote never offers it.
  coordinator().connectedSources = {Source::xiaomiRemote};
  show(Step::remote, Source::xiaomiRemote);
  EXPECT_EQ(find<Button>(page("physicalRemote"), "chromecast.defer-button-check"), nullptr);
}

// ---- Renders ----

class OnboardingRemoteStepRenderTest : public OnboardingRemoteStepPageTest,
                                       public ::testing::WithParamInterface<Appearance> {
 protected:
  OnboardingRemoteStepRenderTest() { appearance_ = GetParam(); }
};

TEST_P(OnboardingRemoteStepRenderTest, physicalRemoteWindowWithTheVoiceButtonMistake) {
  OnboardingView& view = show(Step::remote, Source::xiaomiRemote);
  window_.roles().remoteInputs.recordRemoteVoiceButtonPress();
  settle();
  expectMatchesReference(&view, "physical-remote-mistake");
}

TEST_P(OnboardingRemoteStepRenderTest, webRemoteWindowWithTheRetry) {
  OnboardingView& view = show(Step::remote, Source::webRemote);
  expectMatchesReference(&view, "web-remote");
}

TEST_P(OnboardingRemoteStepRenderTest, webRemoteControlsWindowWithOneButtonTried) {
  OnboardingView& view = show(Step::controls, Source::webRemote);
  arrange(
      [](OnboardingControllerState& state) { state.testedControlButtons = {RemoteButton::ok}; });
  settle();
  expectMatchesReference(&view, "controls-web-remote");
}

TEST_P(OnboardingRemoteStepRenderTest, chromecastControlsWindowWithThePanelAndTheDeferral) {
  window_.permissions = {BluetoothAuthorization::allowedAlways, true, true};
  coordinator().connectedSources = {Source::chromecastRemote};
  coordinator().hciCandidate = true;
  coordinator().hciUsable = true;
  coordinator().hciStatus = K4T4THCIStatus::authorizationNeeded;
  settings().preferences().chromecastHCIButtonsEnabled = true;
  settings().onboarding().onboardingVoiceTool = OnboardingVoiceTool::other;
  VoiceToolUserBinding verified;
  verified.tool = OnboardingVoiceTool::other;
  verified.validationState = VoiceToolBindingValidationState::verified;
  settings().onboarding().verifiedVoiceToolBinding = verified;
  OnboardingView& view = show(Step::controls, Source::chromecastRemote);
  arrange([](OnboardingControllerState& state) {
    state.testedControlButtons = {RemoteButton::ok, RemoteButton::youtube};
  });
  settle();
  ASSERT_NE(find<Button>(page("controls"), "chromecast.defer-button-check"), nullptr);
  expectMatchesReference(&view, "controls-chromecast");
}

INSTANTIATE_TEST_SUITE_P(Appearances, OnboardingRemoteStepRenderTest,
                         ::testing::Values(Appearance::light, Appearance::dark),
                         [](const auto& info) {
                           return info.param == Appearance::dark ? "dark" : "light";
                         });

}  // namespace
}  // namespace kestrune::remote_step_page_tests
