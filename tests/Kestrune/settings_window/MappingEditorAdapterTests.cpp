// The mapping editors' source and requests over a window on a real settings store: a change of
// the window's state, the store or the coordinator is announced once, a main-queue turn later,
// when the source already reads it; nothing is queued while no editor listens; and the acts that
// write the store or the page write only what they are about.

#include "Kestrune/settings_window/MappingEditorAdapter.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "Kestrune/settings_window/SettingsMappingPage.h"
#include "tests/support/settings_window/SettingsViewFixture.h"

namespace kestrune::test {
namespace {

using B = RemoteButton;
using F = MappingActionFilter;

class MappingEditorAdapterTest : public SettingsViewTest {
 protected:
  MappingEditorAdapterTest() {
    settings->profiles().remoteDeviceProfiles = {remoteProfile(1)};
    settings->profiles().selectRemoteProfile(profileUuid(1));
    makeView();
    queue.runDue();
  }

  MappingEditorSource& source() { return view->ports().mappingEditor.source; }
  MappingEditorRequests& requests() { return view->ports().mappingEditor.requests; }
};

TEST_F(MappingEditorAdapterTest, EachAnnouncedChangeIsRaisedOnceATurnLaterWithItsValueInPlace) {
  struct Change {
    const char* name;
    std::function<void()> make;
  };
  const std::vector<Change> changes{
      {"the store", [this] { settings->profiles().setAllowsRapidPress(true, B::ok); }},
      {"the coordinator", [this] { coordinator.window.willChange.emit(); }},
      {"the page", [this] { view->mapping().mappingActionFilter = F::applications; }},
      {"the macro feature", [this] { macroFeature.isFeatureVisible = true; }},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    std::vector<bool> readRapidPress;
    auto following = source().changed().connect(
        [&] { readRapidPress.push_back(source().allowsRapidPress(B::ok)); });
    change.make();
    change.make();
    EXPECT_TRUE(readRapidPress.empty()) << "not while the change is announced";
    queue.runDue();
    ASSERT_EQ(readRapidPress.size(), 1u) << "once for the turn";
    EXPECT_EQ(readRapidPress.front(),
              settings->profiles().buttonRapidPressEnabled.get().contains(B::ok));
    queue.runDue();
    EXPECT_EQ(readRapidPress.size(), 1u);
  }
}

TEST_F(MappingEditorAdapterTest, NothingIsQueuedWhileNoEditorListens) {
  const auto queuedAfterAChange = [this] {
    settings->profiles().setAllowsRapidPress(!source().allowsRapidPress(B::ok), B::ok);
    return queue.runDue();
  };
  const std::size_t unheard = queuedAfterAChange();
  auto following = source().changed().connect([] {});
  EXPECT_EQ(queuedAfterAChange(), unheard + 1);
  following = {};
  EXPECT_EQ(queuedAfterAChange(), unheard);
}

TEST_F(MappingEditorAdapterTest, TheRapidPressSwitchAndTheSearchFocusWriteOnlyWhatTheyAreAbout) {
  requests().setAllowsRapidPress(B::left, true);
  EXPECT_TRUE(source().allowsRapidPress(B::left));
  EXPECT_FALSE(source().allowsRapidPress(B::ok));
  requests().setAllowsRapidPress(B::left, false);
  EXPECT_FALSE(source().allowsRapidPress(B::left));

  int focusWrites = 0;
  auto counting =
      view->mapping().isMappingMacroSearchFocused.onWillChange([&](bool) { ++focusWrites; });
  requests().setMacroSearchFocused(true);
  requests().setMacroSearchFocused(true);
  EXPECT_TRUE(view->mapping().isMappingMacroSearchFocused.get());
  requests().setMacroSearchFocused(false);
  EXPECT_EQ(focusWrites, 2) << "a focus already known is not written again";

  requests().setMacroSearch("mu");
  EXPECT_EQ(source().macroSearch(), "mu");
}

}  // namespace
}  // namespace kestrune::test
