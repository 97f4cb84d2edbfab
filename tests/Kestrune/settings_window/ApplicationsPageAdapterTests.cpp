// The applications page's adapter over a settings view on the simulated host: what its source
// reads from the settings store and the page's state, that a burst of changes becomes one
// announcement a main-queue turn later, and where each request lands.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Kestrune/remote_buttons/CustomApplicationProfile.h"
#include "Kestrune/settings/ProfileBindingStore.h"
#include "Kestrune/settings_window/ports/SettingsWindowPorts.h"
#include "tests/support/settings_window/SettingsViewFixture.h"

namespace kestrune {
namespace {

using Strategy = CustomApplicationFocusStrategy;

CustomApplicationProfile adapterProfile(int number, std::string name) {
  CustomApplicationProfile made;
  made.id = test::profileUuid(90 + number);
  made.displayName = std::move(name);
  made.bundleIdentifier = "org.example." + made.displayName;
  made.applicationPath = "/opt/" + made.bundleIdentifier + ".desktop";
  return made;
}

class ApplicationsPageAdapterTest : public test::SettingsViewTest {
 protected:
  ApplicationsPagePorts& ports() { return view->ports().applications; }

  CustomApplicationProfile editor = adapterProfile(1, "Editor");
  CustomApplicationProfile mail = adapterProfile(2, "Mail");
};

TEST_F(ApplicationsPageAdapterTest, AnnouncesABurstOnceATurnLaterWithTheNewValuesInPlace) {
  makeView();
  int announcements = 0;
  std::optional<std::vector<std::string>> seen;
  lumaro::Subscription counting = ports().source.changed().connect([&] {
    ++announcements;
    seen.emplace();
    for (const CustomApplicationProfile& profile : ports().source.profiles()) {
      seen->push_back(profile.displayName);
    }
  });

  settings->profiles().customApplicationProfiles = {editor, mail};
  ports().requests.selectProfile(mail.id);
  ports().requests.startShortcutRecording(mail.id);
  EXPECT_EQ(announcements, 0) << "announced before the values settled";

  queue.runDue();
  EXPECT_EQ(announcements, 1);
  EXPECT_EQ(seen, (std::vector<std::string>{"Editor", "Mail"}));
  EXPECT_EQ(ports().source.shownProfileID(), mail.id);
  EXPECT_EQ(ports().source.shortcutCaptureProfileID(), mail.id);

  queue.runDue();
  EXPECT_EQ(announcements, 1) << "announced with nothing changed";
}

TEST_F(ApplicationsPageAdapterTest, RequestsReachTheProfilesAndTheStore) {
  settings->profiles().customApplicationProfiles = {editor, mail};
  makeView();
  ApplicationsPageSource& source = ports().source;
  ApplicationsPageRequests& requests = ports().requests;
  // With no choice the first profile is shown.
  EXPECT_EQ(source.shownProfileID(), editor.id);

  requests.chooseFocusOption(mail.id, Strategy::recordedAccessibility);
  ASSERT_TRUE(source.profile(mail.id).has_value());
  EXPECT_EQ(source.profile(mail.id)->focusStrategy, Strategy::recordedAccessibility);
  requests.useFocusShortcut(mail.id);
  EXPECT_EQ(settings->profiles().customApplicationProfile(mail.id)->focusStrategy,
            Strategy::keyboardShortcut);
  requests.leaveFocusShortcut(mail.id);
  EXPECT_EQ(settings->profiles().customApplicationProfile(mail.id)->focusStrategy,
            Strategy::recordedAccessibility);

  requests.requestRemoval(mail);
  EXPECT_TRUE(source.awaitsRemoval(mail));
  EXPECT_FALSE(source.awaitsRemoval(editor));
  requests.cancelRemoval();
  EXPECT_FALSE(source.awaitsRemoval(mail));
  EXPECT_EQ(source.profiles().size(), 2u);

  requests.requestRemoval(mail);
  requests.removeProfile(mail);
  EXPECT_FALSE(source.awaitsRemoval(mail));
  EXPECT_EQ(source.profile(mail.id), std::nullopt);
  ASSERT_EQ(source.profiles().size(), 1u);
  EXPECT_EQ(source.profiles().front().id, editor.id);
}

}  // namespace
}  // namespace kestrune
