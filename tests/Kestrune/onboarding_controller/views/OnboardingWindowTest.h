#pragma once

// The onboarding window as the page tests build it: over a controller on a simulated Mac (the
// controller's fixture: a settings store in memory, a recording coordinator, a virtual main
// queue), with the application's own string tables and icon, in the appearance the test chose.

#include <gtest/gtest.h>

#include <QApplication>
#include <QIcon>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/onboarding_controller/OnboardingController.h"
#include "Kestrune/onboarding_controller/OnboardingInteractionProbe.h"
#include "Kestrune/onboarding_controller/views/OnboardingView.h"
#include "Kestrune/settings/AppSettings.h"
#include "Kestrune/theme/K4T4TTheme.h"
#include "Platform/bundle/ResourceBundle.h"
#include "ViewKit/Environment.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/TestTextTable.h"
#include "tests/support/onboarding_controller/OnboardingControllerFixture.h"

namespace kestrune::test {

class OnboardingWindowTest : public ::testing::Test {
 protected:
  // Makes the window again over a new controller with `options` (and the probe, when asked),
  // at its minimum size; the caller settles it.
  OnboardingView& makeWindow(OnboardingController::Options options, bool withProbe) {
    view_.reset();
    if (withProbe) {
      options.interactionProbe = probe_;
    }
    window_.makeController(std::move(options));
    view_ = std::make_unique<OnboardingView>(
        std::move(window_.controller), *window_.settings, localization_,
        OnboardingShellInputs{[this] { return icon_; }, preferredTexts_});
    lumaro::viewkit::setEnvironment(view_.get(), {appearance_, K4T4TTheme::accent, true});
    view_->resize(OnboardingView::kMinimumWidth, OnboardingView::kMinimumHeight);
    return *view_;
  }
  // Runs the main queue, where the view builds itself again, deletes what it took out and, on
  // a shown view, shows what it built.
  void settle() {
    window_.settle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
  }

  lumaro::viewkit::Appearance appearance_ = lumaro::viewkit::Appearance::light;
  OnboardingControllerFixture window_;
  LocalizationStore localization_{
      *window_.settings,
      *lumaro::platform::ResourceBundle::open(lumaro::test::sourceRoot() / "Kestrune/resources"),
      [] { return std::vector<std::string>{"en"}; }};
  QIcon icon_{QString::fromStdString(
      (lumaro::test::sourceRoot() / "Kestrune/resources/AppIcons/standard.png").string())};
  TestTextTable preferredTexts_;
  std::shared_ptr<OnboardingInteractionProbe> probe_ =
      std::make_shared<OnboardingInteractionProbe>();
  std::unique_ptr<OnboardingView> view_;
};

}  // namespace kestrune::test
