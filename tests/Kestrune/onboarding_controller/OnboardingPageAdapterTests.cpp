// The pages' ports over the controller, on the virtual clock: when they say that what the pages
// read changed (at once for the window's state and the stored choices; once, on the next turn,
// for however many changes the coordinator announces before they happen; for the runtime tick
// only when the secure-input warning falls due or lapses with it), that only a new language or
// locale changes the texts, and that the acts which need the texts take the texts' language.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/onboarding_controller/OnboardingController.h"
#include "Kestrune/onboarding_controller/OnboardingPageAdapter.h"
#include "Kestrune/settings/OnboardingSettingsStore.h"
#include "Platform/bundle/ResourceBundle.h"
#include "tests/support/StringTables.h"
#include "tests/support/onboarding_controller/OnboardingControllerFixture.h"

// Named apart from the other controller tests it is compiled with.
namespace kestrune::page_adapter_tests {
namespace {

using Step = OnboardingStep;
using Source = OnboardingControlSource;
using lumaro::platform::BluetoothAuthorization;

constexpr auto kSecond = lumaro::fromSeconds(1.0);

class OnboardingPageAdapterTest : public ::testing::Test {
 protected:
  // The ports over a controller made with `options`, shown on the stored step, counting what
  // their two signals raise.
  OnboardingPageAdapter& make(OnboardingController::Options options = {}) {
    window_.makeController(std::move(options));
    adapter_ = std::make_unique<OnboardingPageAdapter>(std::move(window_.controller),
                                                       *window_.settings, texts_);
    feeds_.push_back(adapter_->changed().connect([this] {
      ++changes_;
      // What the pages would read at this moment.
      readyWhenChanged_.push_back(adapter_->isAudioOutputReady());
    }));
    feeds_.push_back(adapter_->textsChanged().connect([this] { ++textChanges_; }));
    adapter_->controller().appear();
    window_.settle();
    changes_ = 0;
    readyWhenChanged_.clear();
    return *adapter_;
  }

  test::OnboardingControllerFixture window_;
  LocalizationStore texts_{*window_.settings,
                           *lumaro::platform::ResourceBundle::open(test::resourcesFolder()),
                           [] { return std::vector<std::string>{"en"}; }};
  std::unique_ptr<OnboardingPageAdapter> adapter_;
  int changes_ = 0;
  int textChanges_ = 0;
  std::vector<bool> readyWhenChanged_;
  std::vector<lumaro::Subscription> feeds_;
};

TEST_F(OnboardingPageAdapterTest, theStateAndTheChoicesChangeAtOnceTheCoordinatorOnTheNextTurn) {
  OnboardingPageAdapter& adapter = make();

  window_.settings->onboarding().setOnboardingVoiceTool(OnboardingVoiceTool::doubao);
  EXPECT_GE(changes_, 1) << "a stored choice";
  changes_ = 0;
  adapter.setPhoneAppInstalledConfirmed(true);
  EXPECT_EQ(changes_, 1) << "the window's state";
  EXPECT_TRUE(adapter.phoneAppInstalledConfirmed());

  // Announced before each assignment: nothing is read until the turn after, and then once.
  changes_ = 0;
  readyWhenChanged_.clear();
  window_.coordinator.audioReady = true;
  window_.coordinator.status = LocalizedMessage{"audio.output.ready", {}};
  EXPECT_EQ(changes_, 0);
  window_.settle();
  EXPECT_EQ(changes_, 1);
  EXPECT_EQ(readyWhenChanged_, std::vector<bool>{true});
  EXPECT_EQ(texts_.resolved(adapter.audioStatus()), texts_.text("audio.output.ready"));

  // Nothing announced is nothing raised.
  changes_ = 0;
  window_.settle();
  EXPECT_EQ(changes_, 0);
}

TEST_F(OnboardingPageAdapterTest, aRuntimeTickChangesSomethingOnlyWhenTheSecureInputWarningTurns) {
  OnboardingController::Options options;
  options.selectableControlSources = {Source::xiaomiRemote, Source::siriRemote,
                                      Source::chromecastRemote};
  // The permissions are not read again in the background, so that only the runtime ticks run.
  window_.application.active = false;
  window_.permissions = {BluetoothAuthorization::allowedAlways, true, true};
  window_.inputSession.setSecureEventInputEnabled(true);
  window_.coordinator.connectedSources = {Source::xiaomiRemote};
  window_.settings->onboarding().setOnboardingControlSource(Source::xiaomiRemote);
  window_.settings->onboarding().setOnboardingStep(Step::remote);
  OnboardingPageAdapter& adapter = make(std::move(options));
  ASSERT_FALSE(adapter.showsSecureInputWarning());

  // The warning falls due three seconds after the remote connected without a button.
  std::vector<int> changesPerTick;
  for (int tick = 1; tick <= 5; ++tick) {
    changes_ = 0;
    window_.advance(kSecond);
    changesPerTick.push_back(changes_);
  }
  EXPECT_EQ(changesPerTick, (std::vector<int>{0, 0, 1, 0, 0}));
  EXPECT_TRUE(adapter.showsSecureInputWarning());

  // A button lapses it at once (the state changed); once the next tick has closed the watch,
  // the ticks after it change nothing.
  changes_ = 0;
  window_.roles().remoteInputs.recordRemoteControlButtons({RemoteButton::ok}, "physical_remote");
  EXPECT_GE(changes_, 1);
  EXPECT_FALSE(adapter.showsSecureInputWarning());
  window_.advance(kSecond);
  changes_ = 0;
  window_.advance(lumaro::fromSeconds(3.0));
  EXPECT_EQ(changes_, 0);
}

TEST_F(OnboardingPageAdapterTest, onlyANewLanguageOrLocaleChangesTheTextsWhichTheActsThenUse) {
  OnboardingPageAdapter& adapter = make();
  window_.settings->onboarding().setOnboardingStep(Step::audio);
  window_.settle();
  EXPECT_EQ(textChanges_, 0);

  texts_.select(AppLanguage::simplifiedChinese);
  EXPECT_EQ(textChanges_, 1);
  texts_.currentLocaleDidChange();  // the language is not the system's: nothing moves
  EXPECT_EQ(textChanges_, 1);

  adapter.copyDiagnosticSummary();
  EXPECT_EQ(window_.pasteboard.plainText(),
            window_.roles().recovery.diagnosticSnapshot("zh-Hans").redactedText());
  adapter.openAudioInstallGuide();
  EXPECT_EQ(window_.coordinator.calls.back(), "openDoubaoDriverInstructions");
}

}  // namespace
}  // namespace kestrune::page_adapter_tests
