// What the Chromecast remote's HCI button panel shows for each reading of the switch, the
// channel and its status, and the status keys in both string tables.

#include "Kestrune/settings_window/views/K4T4THCIControlsPresenter.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "Foundation/EnumTable.h"
#include "tests/support/StringTables.h"

namespace kestrune {
namespace {

TEST(K4T4THCIControlsPresenter, eachStatusHasItsOwnKeyInBothTables) {
  const test::StringTable english = test::englishStringTable();
  const test::StringTable chinese = test::chineseStringTable();
  std::set<std::string> keys;
  for (const K4T4THCIStatus status : lumaro::allCases<K4T4THCIStatus>()) {
    const std::string key = k4HCIStatusKey(status);
    keys.insert(key);
    EXPECT_TRUE(english.contains(key)) << key;
    EXPECT_TRUE(chinese.contains(key)) << key;
  }
  EXPECT_EQ(keys.size(), lumaro::allCases<K4T4THCIStatus>().size());
  EXPECT_EQ(k4HCIStatusKey(K4T4THCIStatus::bluetoothPermissionRequired),
            "k4t4t.hci.status.bluetooth_permission_required");
}

TEST(K4T4THCIControlsPresenter, theSwitchAndTheAuthorizeFollowTheChannel) {
  using S = K4T4THCIStatus;
  struct Case {
    const char* name;
    K4T4THCIControlsInputs inputs;
    K4T4THCIControlsLayout layout;
  };
  const Case cases[] = {
      {"no candidate: nothing at all", {false, true, true, false, S::preparing}, {}},
      {"unusable and off: the switch is disabled",
       {true, false, false, false, S::mappingRequired},
       {true, false, false, "k4t4t.hci.status.mapping_required", false}},
      {"unusable but on: it can still be turned off",
       {true, true, false, false, S::permissionRequired},
       {true, true, true, "k4t4t.hci.status.permission_required", false}},
      {"usable and off",
       {true, false, true, false, S::paused},
       {true, false, true, "k4t4t.hci.status.paused", false}},
      {"usable and on: the authorize",
       {true, true, true, false, S::authorizationNeeded},
       {true, true, true, "k4t4t.hci.status.authorization_needed", true}},
      {"on with a start requested",
       {true, true, true, true, S::waitingForStream},
       {true, true, true, "k4t4t.hci.status.waiting_for_stream", false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(k4HCIControlsLayout(c.inputs), c.layout);
    if (c.layout.visible) {
      EXPECT_EQ(k4HCIAuthorizeAllowed(c.inputs), c.layout.authorizeShown);
    }
  }
}

}  // namespace
}  // namespace kestrune
