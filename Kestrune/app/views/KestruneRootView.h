#pragma once

// The settings window's one content view: the onboarding page until onboarding was completed
// once and the settings page from then on, the notice centre's host over either, the theme's
// accent over everything, and the coordinator's start as soon as onboarding has come far
// enough (when the view is shown and at every onboarding step). The onboarding page shows the
// onboarding view over its controller while it is shown; the settings page stands in for the
// settings views: it offers the window's sections, shows the selected one and follows the
// shell's section requests. The onboarding view shows the icon the shell gives the application
// and names things in the user's preferred languages where the platform would. Main thread
// only.

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Foundation/Signal.h"
#include "Kestrune/settings_window/SettingsSection.h"

class QLabel;
class QListWidget;
class QStackedWidget;

namespace kestrune {

class AppSettings;
class LocalizationStore;
class NoticeCenter;
class NoticeHost;
class OnboardingController;
class OnboardingView;
class SettingsNavigationStore;
class TextLookup;

class KestruneRootView final : public QWidget {
 public:
  // The stores and texts outlive the view; `preferredLanguageTexts` are the texts as the platform
  // localises the bundle for the user's preferred languages. `startCoordinator` starts the
  // coordinator (it does
  // nothing once started). `makeOnboardingController` makes the onboarding window's controller:
  // the view holds one, with the onboarding view over it, while its onboarding page is shown,
  // and drops both with the page.
  // `initialSection`: the settings page's first section; none keeps the navigation store's
  // current one.
  KestruneRootView(AppSettings& settings, SettingsNavigationStore& navigation,
                   NoticeCenter& notices, LocalizationStore& localization,
                   const TextLookup& preferredLanguageTexts, std::function<void()> startCoordinator,
                   std::function<std::unique_ptr<OnboardingController>()> makeOnboardingController,
                   std::optional<SettingsSection> initialSection, QWidget* parent = nullptr);
  ~KestruneRootView() override;

  bool showsSettingsPage() const;
  // The onboarding window's controller while the onboarding page is shown; none otherwise.
  OnboardingController* onboardingController() const;
  OnboardingView* onboardingView() const { return onboardingView_; }
  NoticeHost& noticeHost() const { return *noticeHost_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void applyPage();
  // Makes and shows the onboarding controller with its view while the onboarding page is shown;
  // drops both when the page or the root view is hidden.
  void followOnboardingPage();
  void runStartRule();
  void offerSections(std::vector<SettingsSection> sections);
  void selectSection(const SettingsSection& section);

  AppSettings& settings_;
  SettingsNavigationStore& navigation_;
  LocalizationStore& localization_;
  const TextLookup& preferredLanguageTexts_;
  std::function<void()> startCoordinator_;
  std::function<std::unique_ptr<OnboardingController>()> makeOnboardingController_;
  // Owns the controller while the onboarding page is shown.
  OnboardingView* onboardingView_ = nullptr;
  QStackedWidget* pages_ = nullptr;
  QWidget* onboardingPage_ = nullptr;
  QWidget* settingsPage_ = nullptr;
  QListWidget* sidebar_ = nullptr;
  QLabel* sectionTitle_ = nullptr;
  NoticeHost* noticeHost_ = nullptr;
  bool shownOnce_ = false;
  bool shown_ = false;
  std::vector<lumaro::Subscription> subscriptions_;
};

}  // namespace kestrune
