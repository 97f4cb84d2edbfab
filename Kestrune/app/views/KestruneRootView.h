#pragma once

// The settings window's one content view: the onboarding page until onboarding was completed
// once and the settings page from then on, the notice centre's host over either, the theme's
// accent over everything, the system font in the language of the texts, and the coordinator's
// start as soon as onboarding has come far enough (when the view is shown and at every
// onboarding step). The onboarding page shows the onboarding view over its controller while it
// is shown; the settings page holds the settings window's content over a settings view, made on
// the window's initial section when the page is first shown and dropped, view and widgets, when
// the root turns to onboarding (hiding the window only hides the content, which keeps its
// section). The onboarding view shows the icon the shell gives the application and names things
// in the user's preferred languages where the platform would. Main thread only.

#include <QImage>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Foundation/Signal.h"
#include "Kestrune/app/views/InterfaceFontLanguage.h"
#include "Kestrune/app/views/SettingsWindowPages.h"
#include "Kestrune/settings/AppIconCatalog.h"
#include "Kestrune/settings_window/SettingsSection.h"

class QStackedWidget;

namespace kestrune {

class LocalizationStore;
class NoticeCenter;
class NoticeHost;
class OnboardingController;
class OnboardingPageAdapter;
class OnboardingSettingsStore;
class OnboardingView;
class SettingsView;
class SettingsWindowContent;
class TextLookup;

class KestruneRootView final : public QWidget {
 public:
  // The stores and texts outlive the view; `preferredLanguageTexts` are the texts as the platform
  // localises the bundle for the user's preferred languages. `startCoordinator` starts the
  // coordinator (it does
  // nothing once started). `makeOnboardingPage` makes the onboarding window's controller with
  // the adapter the onboarding view reads it through: the view holds one, with the onboarding
  // view over it, while its onboarding page is shown, and drops both with the page.
  // `makeSettingsView` makes the settings page's view opening on a section (none: its own
  // first one); the page holds one, with the content over it, from when it is first shown
  // until the root turns to onboarding. `initialSection`: the section every new settings
  // content opens on. `icons` outlive the view.
  using MakeSettingsView =
      std::function<std::unique_ptr<SettingsView>(std::optional<SettingsSection>)>;
  KestruneRootView(OnboardingSettingsStore& onboarding, NoticeCenter& notices,
                   LocalizationStore& localization, const TextLookup& preferredLanguageTexts,
                   std::function<void()> startCoordinator,
                   std::function<std::unique_ptr<OnboardingPageAdapter>()> makeOnboardingPage,
                   MakeSettingsView makeSettingsView, const AppIconCatalog<QImage>& icons,
                   std::optional<SettingsSection> initialSection, QWidget* parent = nullptr);
  ~KestruneRootView() override;

  bool showsSettingsPage() const;
  // The onboarding window's controller while the onboarding page is shown; none otherwise.
  OnboardingController* onboardingController() const;
  OnboardingView* onboardingView() const { return onboardingView_; }
  // The settings window's content while the settings page holds one; none otherwise.
  SettingsWindowContent* settingsContent() const { return settingsContent_; }
  // The view the settings content is over, while the settings page holds one; none otherwise.
  SettingsView* settingsView() const { return settingsView_.get(); }
  NoticeHost& noticeHost() const { return *noticeHost_; }
  // At the application's termination: the settings content disappears and goes now, with its
  // view, and none is made again.
  void releaseContents();

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void applyPage();
  // Makes and shows the onboarding controller with its view while the onboarding page is shown;
  // drops both when the page or the root view is hidden.
  void followOnboardingPage();
  // Makes the settings content while the settings page is shown; drops it, with its view,
  // when the page is not.
  void followSettingsPage();
  void runStartRule();

  OnboardingSettingsStore& onboarding_;
  LocalizationStore& localization_;
  // Before any page is made, so that every font made inside is in the texts' language.
  InterfaceFontLanguage fontLanguage_;
  const TextLookup& preferredLanguageTexts_;
  std::function<void()> startCoordinator_;
  std::function<std::unique_ptr<OnboardingPageAdapter>()> makeOnboardingPage_;
  MakeSettingsView makeSettingsView_;
  const AppIconCatalog<QImage>& icons_;
  const std::optional<SettingsSection> initialSection_;
  // The pages of the settings window; a page not built yet is empty.
  SettingsWindowPages pageSlots_;
  // Owns the controller while the onboarding page is shown.
  OnboardingView* onboardingView_ = nullptr;
  QStackedWidget* pages_ = nullptr;
  QWidget* onboardingPage_ = nullptr;
  QWidget* settingsPage_ = nullptr;
  // The content, and the view it is over, while the settings page holds them.
  std::unique_ptr<SettingsView> settingsView_;
  SettingsWindowContent* settingsContent_ = nullptr;
  NoticeHost* noticeHost_ = nullptr;
  bool shownOnce_ = false;
  bool shown_ = false;
  bool released_ = false;
  std::vector<lumaro::Subscription> subscriptions_;
};

}  // namespace kestrune
