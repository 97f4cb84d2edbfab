// A configuration file opened with the application while onboarding is up, on the whole road:
// the delegate takes it, the shell brings up the window, which shows onboarding; the log says the
// import waits for onboarding to be completed, and the request is kept meanwhile. Completing
// onboarding brings the settings content, which carries the import out.

#include <gtest/gtest.h>

#include <QApplication>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/Log.h"
#include "Foundation/files/Files.h"
#include "Kestrune/app/ApplicationShellController.h"
#include "Kestrune/app/KestruneAppDelegate.h"
#include "Kestrune/app/qt/QtShellSurfaces.h"
#include "Kestrune/app/views/KestruneRootView.h"
#include "Kestrune/app_links/ButtonProfileImportRequestStore.h"
#include "Kestrune/settings/GeneralPreferencesStore.h"
#include "Kestrune/settings/MacroFeatureIntegration.h"
#include "Kestrune/settings/OnboardingSettingsStore.h"
#include "tests/support/FileHelpers.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/model/BridgeAppModelTestbed.h"

namespace kestrune {
namespace {

using Lines = std::vector<std::string>;

class OpenedFileRoadTest : public testing::Test {
 protected:
  OpenedFileRoadTest() {
    surfaces_.setEvents(shell_);
    delegate_ = std::make_unique<KestruneAppDelegate>(
        testbed_.application(), shell_, testbed_.workQueues().factory(), std::string("boot"));
    shell_.attach(testbed_.application(), delegate_->model(),
                  delegate_->buttonProfileImportRequests(), [](std::string_view) {});
  }
  ~OpenedFileRoadTest() override {
    shell_.releaseWindowContents();
    settle();
  }

  AppSettings& settings() { return testbed_.settings(); }
  void settle() {
    for (int turn = 0; turn < 3; ++turn) {
      testbed_.mainQueue().runDue();
      QApplication::processEvents();
    }
  }
  KestruneRootView* rootView() const {
    return surfaces_.settingsWindow() != nullptr
               ? surfaces_.settingsWindow()->findChild<KestruneRootView*>()
               : nullptr;
  }
  std::string file(const std::string& name, const lumaro::Bytes& contents) {
    const auto path = folder_.path() / name;
    EXPECT_TRUE(lumaro::writeFileAtomically(path, contents));
    return path.string();
  }

  test::BridgeAppModelTestbed testbed_;
  lumaro::test::TemporaryFolder folder_;
  QtShellSurfaces surfaces_{lumaro::test::sourceRoot() / "Kestrune/resources"};
  ApplicationShellController shell_{surfaces_};
  std::unique_ptr<KestruneAppDelegate> delegate_;
  lumaro::ScopedLogCapture log_;
};

TEST_F(OpenedFileRoadTest, aFileOpenedDuringOnboardingWaitsAndIsImportedOnceItIsCompleted) {
  settings().onboarding().onboardingCompletedVersion = 0;
  // A backup that hides the Dock icon, opened while it shows.
  settings().preferences().showDockIcon = false;
  const auto backup = testbed_.application().macroFeature().exportedCompleteConfigurationData(
      settings().configuration(), testbed_.application().host().bundle);
  ASSERT_TRUE(backup.has_value());
  settings().preferences().showDockIcon = true;
  const std::string path = file("mine.lumaro", *backup);

  delegate_->openURLs({path});
  settle();
  ASSERT_NE(rootView(), nullptr);
  EXPECT_FALSE(rootView()->showsSettingsPage());
  EXPECT_EQ(log_.linesStartingWith("BUTTON_PROFILE_IMPORT"),
            (Lines{"BUTTON_PROFILE_IMPORT phase=requested result=accepted source=finder_file "
                   "operation_id=button_profile_import_1",
                   "BUTTON_PROFILE_IMPORT phase=waiting reason=onboarding_incomplete "
                   "source=finder_file operation_id=button_profile_import_1"}));
  EXPECT_TRUE(log_.linesStartingWith("CONFIGURATION IMPORT").empty());
  EXPECT_EQ(delegate_->buttonProfileImportRequests().pendingRequest.get(),
            (ButtonProfileImportRequest{path, 1}));

  testbed_.alerts().answerNext(0);
  settings().onboarding().completeOnboarding();
  settle();
  EXPECT_TRUE(rootView()->showsSettingsPage());
  EXPECT_EQ(delegate_->buttonProfileImportRequests().pendingRequest.get(), std::nullopt);
  EXPECT_EQ(log_.linesStartingWith("CONFIGURATION IMPORT"),
            (Lines{"CONFIGURATION IMPORT operation_id=1 phase=requested source=settings_or_finder",
                   "CONFIGURATION IMPORT operation_id=1 phase=completed result=stored"}));
  EXPECT_FALSE(settings().preferences().showDockIcon.get());
}

}  // namespace
}  // namespace kestrune
