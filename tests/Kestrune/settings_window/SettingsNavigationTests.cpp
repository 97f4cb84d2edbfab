#include <gtest/gtest.h>

#include <set>
#include <string>

#include "Foundation/NotificationCenter.h"
#include "Kestrune/settings_window/SearchFocus.h"
#include "Kestrune/settings_window/SettingsNavigationStore.h"
#include "Kestrune/settings_window/SettingsSection.h"

namespace kestrune {
namespace {

TEST(SettingsSectionTest, anyTextIsASectionAndOnlyNamedOnesHaveTitlesAndSymbols) {
  struct Case {
    std::string rawValue;
    std::string titleKey;
    std::string systemImage;
  };
  const Case cases[] = {
      {"mapping", "settings.section.buttons", "keyboard"},
      {"about", "settings.section.settings", "gearshape"},
      {"commonPhrases", "common_phrases.title", "text.quote"},
      {"privateFeature", "", "sparkles"},
      {"macros", "", "command.square"},
      {"buttonProfiles", "", "rectangle.3.group"},
      {"supplemental:labs", "", "square"},
      {"nonsense", "", "square"},
      {"", "", "square"},
  };
  for (const auto& [rawValue, titleKey, systemImage] : cases) {
    SCOPED_TRACE(rawValue);
    const SettingsSection section{rawValue};
    EXPECT_EQ(section.id(), rawValue);
    EXPECT_EQ(section.titleKey(), titleKey);
    EXPECT_EQ(section.systemImage(), systemImage);
  }
}

TEST(SettingsSectionTest, theNamedSectionsAreDistinctAndOfferedOnesKeepTheShortcutOrder) {
  std::set<std::string> rawValues;
  for (const auto& section : SettingsSection::allCases()) {
    EXPECT_TRUE(rawValues.insert(section.rawValue).second) << section.rawValue;
    EXPECT_NE(section.systemImage(), "square") << section.rawValue;
  }
  EXPECT_EQ(rawValues.size(), 11u);
  const std::vector<SettingsSection> expected{{"mapping"},     {"connection"}, {"applications"},
                                              {"transcripts"}, {"statistics"}, {"about"}};
  EXPECT_EQ(settingsVisibleSections(), expected);
  const auto order = SettingsPageBehavior::sidebarShortcutOrder();
  EXPECT_EQ(std::vector<SettingsSection>(order.begin(), order.end()), expected);
}

TEST(SettingsNavigationStoreTest, startsOnMappingWithNothingOfferedOrRequested) {
  SettingsNavigationStore store;
  EXPECT_EQ(store.currentSection.get(), SettingsSection::mapping());
  EXPECT_TRUE(store.visibleSections->empty());
  EXPECT_FALSE(store.requestedSection->has_value());
}

TEST(SearchFocusCoordinatorTest, registrationsAddAndRemoveSectionsOnce) {
  lumaro::NotificationCenter center;
  SearchFocusCoordinator coordinator(center);
  SearchFieldRegistration::post(center, "transcripts", true);
  SearchFieldRegistration::post(center, "transcripts", true);
  SearchFieldRegistration::post(center, "mapping", true);
  EXPECT_EQ(coordinator.registeredSections.get(),
            (std::set<std::string>{"mapping", "transcripts"}));
  SearchFieldRegistration::post(center, "transcripts", false);
  EXPECT_EQ(coordinator.registeredSections.get(), (std::set<std::string>{"mapping"}));
}

TEST(SearchFocusCoordinatorTest, aMalformedRegistrationChangesNothing) {
  using lumaro::NotificationUserInfo;
  const std::optional<NotificationUserInfo> malformed[] = {
      std::nullopt,
      NotificationUserInfo{{"isRegistered", true}},
      NotificationUserInfo{{"section", std::int64_t{3}}, {"isRegistered", true}},
      NotificationUserInfo{{"section", std::string("mapping")}},
      NotificationUserInfo{{"section", std::string("mapping")}, {"isRegistered", std::int64_t{1}}},
      NotificationUserInfo{{"section", std::string("mapping")},
                           {"isRegistered", std::string("true")}},
  };
  lumaro::NotificationCenter center;
  SearchFocusCoordinator coordinator(center);
  SearchFieldRegistration::post(center, "about", true);
  int changes = 0;
  auto counting = coordinator.registeredSections.onDidChange([&](const auto&) { ++changes; });
  for (const auto& userInfo : malformed) {
    center.post(SearchFocusRequest::registerNotification, userInfo);
  }
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(coordinator.registeredSections.get(), (std::set<std::string>{"about"}));
}

TEST(SearchFocusCoordinatorTest, aDiscardedCoordinatorStopsObserving) {
  lumaro::NotificationCenter center;
  auto coordinator = std::make_unique<SearchFocusCoordinator>(center);
  coordinator.reset();
  SearchFieldRegistration::post(center, "about", true);
  SUCCEED();
}

}  // namespace
}  // namespace kestrune
