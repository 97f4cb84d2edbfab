#pragma once

// The onboarding window as the page tests build it: over a controller on a simulated Mac (the
// controller's fixture: a settings store in memory, a recording coordinator, a virtual main
// queue), with the application's own string tables and icon, in the appearance the test chose;
// how the tests find the parts it shows, and how they compare a render with its reviewed
// reference (references/, the render kept under the build folder's renders/onboarding/).

#include <gtest/gtest.h>

#include <QApplication>
#include <QIcon>
#include <QWidget>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/onboarding_controller/OnboardingController.h"
#include "Kestrune/onboarding_controller/OnboardingInteractionProbe.h"
#include "Kestrune/onboarding_controller/OnboardingPageAdapter.h"
#include "Kestrune/onboarding_controller/views/OnboardingView.h"
#include "Kestrune/theme/K4T4TTheme.h"
#include "Platform/bundle/ResourceBundle.h"
#include "ViewKit/Environment.h"
#include "ViewKit/Render.h"
#include "tests/support/QtReferenceImage.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/TestTextTable.h"
#include "tests/support/onboarding_controller/OnboardingControllerFixture.h"

namespace kestrune::test {

// The first shown descendant of that name and type (the parts of earlier builds are hidden);
// none under no root.
template <typename T>
T* find(const QWidget* root, const QString& name) {
  if (root == nullptr) {
    return nullptr;
  }
  for (QWidget* child : root->findChildren<QWidget*>(name)) {
    if (auto* typed = dynamic_cast<T*>(child); typed != nullptr && !child->isHidden()) {
      return typed;
    }
  }
  return nullptr;
}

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
        std::make_unique<OnboardingPageAdapter>(std::move(window_.controller), *window_.settings,
                                                localization_),
        OnboardingShellInputs{[this] { return icon_; }, preferredTexts_});
    lumaro::viewkit::setEnvironment(view_.get(), {appearance_, K4T4TTheme::accent, true});
    view_->resize(OnboardingView::kMinimumWidth, OnboardingView::kMinimumHeight);
    return *view_;
  }
  // The ports of the window made last.
  const OnboardingPagePorts& ports() const { return view_->adapter()->ports(); }
  // Runs the main queue, where the view builds itself again, deletes what it took out and, on
  // a shown view, shows what it built.
  void settle() {
    window_.settle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
  }

  // Renders the widget at twice its size and compares it with the reference
  // "<name>-<light|dark>.png" of the test's appearance.
  void expectMatchesReference(QWidget* widget, const std::string& name) {
    const std::string file =
        name + (appearance_ == lumaro::viewkit::Appearance::dark ? "-dark" : "-light");
    SCOPED_TRACE(file);
    const auto folder = lumaro::test::pathFromTestEnvironment("LUMARO_RENDER_DIR");
    std::filesystem::create_directories(folder);
    lumaro::test::expectMatchesReferenceImage(
        lumaro::viewkit::renderWidget(widget, 2.0),
        "tests/Kestrune/onboarding_controller/views/references/" + file + ".png", folder);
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
