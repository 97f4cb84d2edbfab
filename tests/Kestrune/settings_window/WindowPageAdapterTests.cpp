// The window's own adapter over a settings view on the simulated host: what the sidebar, the
// page area and the permission alert read from the view's roles and the settings store, that
// each announcement the content followed becomes one change a main-queue turn later (once for a
// burst of them) and reaches the window after every page, and where the content's requests land.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/files/Files.h"
#include "Kestrune/app_links/ButtonProfileImportRequestStore.h"
#include "Kestrune/settings/GeneralPreferencesStore.h"
#include "Kestrune/settings/ProfileBindingStore.h"
#include "Kestrune/settings_window/SettingsPageStates.h"
#include "Kestrune/settings_window/SettingsPermissions.h"
#include "Kestrune/settings_window/SettingsView.h"
#include "Kestrune/settings_window/SettingsViewOptions.h"
#include "Kestrune/settings_window/ports/MappingEditorPorts.h"
#include "Kestrune/settings_window/ports/MappingPagePorts.h"
#include "Kestrune/settings_window/ports/SettingsWindowPorts.h"
#include "Kestrune/settings_window/ports/WindowPagePorts.h"
#include "tests/support/settings_window/SettingsViewFixture.h"

namespace kestrune {
namespace {

using test::profileUuid;
using test::remoteProfile;

class WindowPageAdapterTest : public test::SettingsViewTest {
 protected:
  WindowPagePorts& ports(const SettingsSection& section) {
    SettingsViewOptions options;
    options.initialSection = section;
    makeView(std::move(options));
    return view->ports().window;
  }

  // One way the content hears of a change, named.
  struct Announcement {
    const char* name;
    std::function<void()> announce;
  };

  // A complete configuration file waiting in the Finder request store.
  void requestConfigurationImport() {
    const auto path = folder / "backup.json";
    ASSERT_TRUE(lumaro::writeFileAtomically(
        path, lumaro::bytesOf(R"({"format":"lumaro-macos-configuration"})")));
    importRequests.pendingRequest = ButtonProfileImportRequest{path.string(), 9};
  }
};

TEST_F(WindowPageAdapterTest, TheSourceReadsTheViewAndTheStore) {
  WindowPageSource& source = ports(SettingsSection::connection()).source;
  EXPECT_EQ(source.selectedSection(), SettingsSection::connection());
  EXPECT_EQ(source.selectedPage().page, SettingsPage::connection);
  EXPECT_EQ(source.visibleSections(), view->visibleSections());
  EXPECT_EQ(source.version(), texts.text("common.value.unknown"));
  EXPECT_EQ(source.appIcon(), settings->preferences().appIconIdentifier.get());
  EXPECT_EQ(source.minimumContentSize(), SettingsContentSize{});
  EXPECT_TRUE(source.supplementalPages().empty());
  EXPECT_FALSE(source.mappingPermissionAlertPresented());

  settings->profiles().remoteDeviceProfiles = {
      remoteProfile(1, XiaomiRemoteModel::chromecastVoiceRemote)};
  settings->profiles().selectRemoteProfile(profileUuid(1));
  settings->preferences().appIconIdentifier = AppIconIdentifier::standard();
  view->permissions().isMappingPermissionAlertPresented = true;
  view->navigation().selectedSection = SettingsSection::mapping();
  EXPECT_EQ(source.selectedRemoteModel(), XiaomiRemoteModel::chromecastVoiceRemote);
  EXPECT_EQ(source.appIcon(), AppIconIdentifier::standard());
  EXPECT_TRUE(source.mappingPermissionAlertPresented());
  EXPECT_EQ(source.selectedSection(), SettingsSection::mapping());
  EXPECT_EQ(source.selectedPage().page, SettingsPage::mapping);
  EXPECT_EQ(source.selectedPage().canvas, SettingsMappingCanvas::chromecast);

  settings->profiles().remoteDeviceProfiles = std::vector<RemoteDeviceProfile>{};
  EXPECT_EQ(source.selectedRemoteModel(), std::nullopt);
}

TEST_F(WindowPageAdapterTest, EachFollowedAnnouncementIsOneChangeATurnLater) {
  const Announcement cases[] = {
      {"the view's roles", [this] { view->connection().showsPreviouslyConnectedDevices = false; }},
      {"the settings store", [this] { settings->preferences().customMappingEnabled = true; }},
      {"the coordinator", [this] { coordinator.window.objectWillChange().emit(); }},
      {"the Finder request", [this] { requestConfigurationImport(); }},
      {"all of them at once",
       [this] {
         view->navigation().selectedSection = SettingsSection::about();
         settings->preferences().customMappingEnabled = true;
         coordinator.window.objectWillChange().emit();
         requestConfigurationImport();
       }},
  };
  for (const Announcement& c : cases) {
    SCOPED_TRACE(c.name);
    WindowPageSource& source = ports(SettingsSection::connection()).source;
    int announcements = 0;
    const auto counting = source.changed().connect([&] { ++announcements; });
    c.announce();
    EXPECT_EQ(announcements, 0) << "announced before the values settled";
    queue.runDue();
    EXPECT_EQ(announcements, 1);
    queue.runDue();
    EXPECT_EQ(announcements, 1) << "announced with nothing changed";
    settings->preferences().customMappingEnabled = false;
    importRequests.pendingRequest = std::nullopt;
    queue.runDue();
  }
}

TEST_F(WindowPageAdapterTest, TheWindowHearsAChangeAfterEveryPage) {
  const Announcement cases[] = {
      {"the settings store", [this] { settings->preferences().customMappingEnabled = true; }},
      {"the view's roles",
       [this] { view->navigation().selectedSection = SettingsSection::about(); }},
  };
  for (const Announcement& c : cases) {
    SCOPED_TRACE(c.name);
    ports(SettingsSection::connection());
    SettingsWindowPorts& all = view->ports();
    std::vector<std::string> heard;
    std::vector<lumaro::Subscription> listening;
    const auto listen = [&](lumaro::Signal<>& changed, const char* family) {
      listening.push_back(changed.connect([&heard, family] { heard.emplace_back(family); }));
    };
    // The window's frame listens first: the order it hears in is not the order it listens in.
    listen(all.window.source.changed(), "window");
    listen(all.statistics.source.changed(), "statistics");
    listen(all.about.source.changed(), "about");
    listen(all.applications.source.changed(), "applications");
    listen(all.mappingEditor.source.changed(), "mapping editor");
    listen(all.mapping.page.changed(), "mapping");
    c.announce();
    queue.runDue();
    ASSERT_EQ(heard.size(), 6u);
    EXPECT_EQ(heard.back(), "window");
    EXPECT_NE(std::find(heard.begin(), heard.end(), "mapping"), heard.end());
  }
}

TEST_F(WindowPageAdapterTest, TheRequestsReachTheView) {
  WindowPageRequests& requests = ports(SettingsSection::connection()).requests;
  requests.selectSection(SettingsSection::statistics());
  EXPECT_EQ(selected(), SettingsSection::statistics());

  // Appearing brings the navigation store up to date; disappearing ends the mapping page's
  // learning.
  requests.contentAppeared();
  EXPECT_EQ(navigation.currentSection.get(), SettingsSection::statistics());
  calls.clear();
  requests.contentDisappeared();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "cancelButtonGestureLearning(settings_closed)"),
            calls.end());

  // The import task carries the waiting request out.
  requestConfigurationImport();
  requests.consumePendingImport();
  EXPECT_EQ(importRequests.pendingRequest.get(), std::nullopt);
  EXPECT_EQ(view->about().configurationImportSequence.get(), 1);

  // The alert's cancel switches custom mapping off; its open waits for the permissions.
  for (const bool opens : {false, true}) {
    SCOPED_TRACE(opens ? "open" : "cancel");
    settings->preferences().customMappingEnabled = true;
    view->permissions().isMappingPermissionAlertPresented = true;
    if (opens) {
      requests.permissionPromptOpenChosen();
    } else {
      requests.permissionPromptCancelChosen();
    }
    EXPECT_FALSE(view->permissions().isMappingPermissionAlertPresented.get());
    EXPECT_EQ(view->permissions().isWaitingForMappingPermissions.get(), opens);
    EXPECT_EQ(settings->preferences().customMappingEnabled.get(), opens);
    EXPECT_EQ(selected() == SettingsSection::permissions(), opens);
  }
}

}  // namespace
}  // namespace kestrune
