// The applications the user added: entries found by id (the first of two with one id), updated
// and removed with the scroll regions following the list, and the pending-transfer list kept
// sorted without duplicates, compared by exact upper-case text.

#include <gtest/gtest.h>

#include "tests/support/settings/SettingsStoreFixture.h"

namespace kestrune {
namespace {

using lumaro::Uuid;
using test::profileUuid;
using test::SettingsDomain;

constexpr std::string_view kPending = "portableTransferPendingApplications";

CustomApplicationProfile application(int number, std::string name) {
  CustomApplicationProfile profile;
  profile.id = profileUuid(number);
  profile.displayName = std::move(name);
  profile.bundleIdentifier = "com.example." + profile.displayName;
  ScrollRegionTarget region;
  region.role = "AXScrollArea";
  region.identifier = profile.displayName;
  profile.scrollRegionTarget = region;
  return profile;
}

AccessibilityFocusTarget target(std::string identifier) {
  AccessibilityFocusTarget target;
  target.role = "AXTextArea";
  target.identifier = std::move(identifier);
  return target;
}

class AppSettingsCustomApplications : public ::testing::Test {
 protected:
  AppSettingsCustomApplications() : settings(domain.load()) {
    announcements =
        settings->profiles().portableTransferPendingChanged.connect([this] { ++announced; });
    domain.recording.clear();
  }

  void storePending(std::vector<std::string> texts) { domain.defaults.set(kPending, texts); }
  std::optional<std::vector<std::string>> pending() const {
    return domain.defaults.stringArray(kPending);
  }
  std::vector<std::string> displayNames() const {
    std::vector<std::string> names;
    for (const auto& profile : settings->profiles().customApplicationProfiles.get()) {
      names.push_back(profile.displayName);
    }
    return names;
  }

  SettingsDomain domain;
  std::unique_ptr<AppSettings> settings;
  int announced = 0;
  lumaro::Subscription announcements;
};

TEST_F(AppSettingsCustomApplications, EntriesWithOneIdAreAllKeptFoundFirstAndRemovedTogether) {
  EXPECT_EQ(settings->profiles().addCustomApplicationProfile(application(1, "Notes")),
            profileUuid(1));
  settings->profiles().addCustomApplicationProfile(application(2, "Mail"));
  settings->profiles().addCustomApplicationProfile(application(1, "Drafts"));
  EXPECT_EQ(displayNames(), (std::vector<std::string>{"Notes", "Mail", "Drafts"}));
  EXPECT_EQ(domain.writeCount("customApplicationProfiles"), 3u);
  EXPECT_EQ(settings->profiles().customApplicationProfile(profileUuid(1))->displayName, "Notes");
  EXPECT_EQ(settings->profiles().customApplicationProfile(std::nullopt), std::nullopt);
  EXPECT_EQ(settings->profiles().customApplicationProfile(profileUuid(9)), std::nullopt);
  EXPECT_TRUE(domain.scrollRegions.target("com.example.Drafts").has_value());

  // Updating changes the first of the two; an unknown id changes and writes nothing.
  auto renamed = application(1, "Notebook");
  settings->profiles().updateCustomApplicationProfile(renamed);
  EXPECT_EQ(displayNames(), (std::vector<std::string>{"Notebook", "Mail", "Drafts"}));
  EXPECT_FALSE(domain.scrollRegions.target("com.example.Notes").has_value());
  EXPECT_TRUE(domain.scrollRegions.target("com.example.Notebook").has_value());
  domain.recording.clear();
  settings->profiles().updateCustomApplicationProfile(application(9, "Nowhere"));
  settings->profiles().removeCustomApplicationProfile(profileUuid(9));
  EXPECT_TRUE(domain.recording.operations().empty());
  EXPECT_EQ(announced, 0);

  // A binding naming the removed entry stays; the entry no longer resolves.
  settings->profiles().setBaseBinding({ButtonAction::openCustomApplication, {}, profileUuid(1), {}},
                                      RemoteButton::youtube, ButtonTrigger::singleClick,
                                      std::nullopt);
  settings->profiles().removeCustomApplicationProfile(profileUuid(1));
  EXPECT_EQ(displayNames(), std::vector<std::string>{"Mail"});
  EXPECT_FALSE(domain.scrollRegions.target("com.example.Drafts").has_value());
  EXPECT_EQ(settings->profiles().customApplicationProfile(profileUuid(1)), std::nullopt);
  EXPECT_EQ(settings->profiles()
                .configuredBaseAction(RemoteButton::youtube, ButtonTrigger::singleClick)
                .applicationProfileID,
            profileUuid(1));
  EXPECT_EQ(announced, 1);
  EXPECT_FALSE(domain.has(kPending));  // nothing was pending: the list is not written
}

TEST_F(AppSettingsCustomApplications, ARecordedTargetEndsThePendingTransfer) {
  auto notes = application(1, "Notes");
  settings->profiles().addCustomApplicationProfile(notes);
  storePending({profileUuid(1).uuidString()});

  // A new name alone keeps it pending.
  notes.displayName = "Notebook";
  settings->profiles().updateCustomApplicationProfile(notes);
  EXPECT_EQ(pending(), std::vector<std::string>{profileUuid(1).uuidString()});
  EXPECT_EQ(announced, 0);

  notes.accessibilityTarget = target("body");
  settings->profiles().updateCustomApplicationProfile(notes);
  EXPECT_EQ(pending(), std::vector<std::string>{});
  EXPECT_EQ(announced, 1);

  // The same target again is no new recording; another one is.
  storePending({profileUuid(1).uuidString()});
  settings->profiles().updateCustomApplicationProfile(notes);
  EXPECT_EQ(pending(), std::vector<std::string>{profileUuid(1).uuidString()});
  notes.accessibilityTarget = target("title");
  settings->profiles().updateCustomApplicationProfile(notes);
  EXPECT_EQ(pending(), std::vector<std::string>{});
}

TEST_F(AppSettingsCustomApplications, PendingListIsWrittenSortedWithoutDuplicates) {
  const std::string one = profileUuid(1).uuidString();
  const std::string two = profileUuid(2).uuidString();
  const std::string three = profileUuid(3).uuidString();
  for (int number : {1, 2, 3}) {
    settings->profiles().addCustomApplicationProfile(
        application(number, "App" + std::to_string(number)));
  }

  // Marking writes the list even when the id was not pending, sorted and de-duplicated.
  storePending({three, one, three});
  domain.recording.clear();
  settings->profiles().markPortableApplicationVerified(profileUuid(9));
  EXPECT_EQ(pending(), (std::vector<std::string>{one, three}));
  EXPECT_EQ(domain.writeCount(kPending), 1u);
  EXPECT_EQ(announced, 1);

  // Removing a pending entry rewrites the list without it.
  storePending({three, two, one, two});
  settings->profiles().removeCustomApplicationProfile(profileUuid(2));
  EXPECT_EQ(pending(), (std::vector<std::string>{one, three}));
  // Removing one that is not pending leaves the stored list as it was, duplicates included.
  storePending({three, three});
  domain.recording.clear();
  settings->profiles().removeCustomApplicationProfile(profileUuid(1));
  EXPECT_EQ(pending(), (std::vector<std::string>{three, three}));
  EXPECT_EQ(domain.writeCount(kPending), 0u);
  EXPECT_EQ(announced, 3);
}

TEST_F(AppSettingsCustomApplications, ALowerCasePendingTextNeverMatches) {
  const Uuid id = *Uuid::parse("ABCDEF00-0000-4000-8000-0000000000AA");
  auto app = application(1, "Notes");
  app.id = id;
  settings->profiles().addCustomApplicationProfile(app);
  const std::string lower = "abcdef00-0000-4000-8000-0000000000aa";
  storePending({lower});

  settings->profiles().markPortableApplicationVerified(id);
  EXPECT_EQ(pending(), std::vector<std::string>{lower});
  app.accessibilityTarget = target("body");
  settings->profiles().updateCustomApplicationProfile(app);
  EXPECT_EQ(pending(), std::vector<std::string>{lower});
  domain.recording.clear();
  settings->profiles().removeCustomApplicationProfile(id);
  EXPECT_EQ(domain.writeCount(kPending), 0u);
  EXPECT_EQ(settings->profiles().portableTransferPendingApplications(),
            std::vector<std::string>{lower});
}

}  // namespace
}  // namespace kestrune
