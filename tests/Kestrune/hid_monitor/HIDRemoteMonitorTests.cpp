#include "Kestrune/hid_monitor/HIDRemoteMonitor.h"

#include <gtest/gtest.h>

#include "Foundation/dispatch/VirtualMainQueue.h"
#include "Kestrune/hid/RuntimePermissionPoll.h"
#include "Kestrune/hid_monitor/HIDRemoteMonitorHost.h"
#include "Kestrune/hid_monitor/HIDRemoteMonitorStatus.h"
#include "Kestrune/keyboard_output/ApplicationEventMarker.h"
#include "Platform/accessibility/sim/SimAccessibility.h"
#include "Platform/events/sim/SimGlobalEventMonitor.h"
#include "Platform/events/sim/SimInputSession.h"
#include "Platform/hid_devices/sim/SimHidDeviceLister.h"
#include "Platform/hid_manager/sim/SimHidManagerSystem.h"
#include "Platform/window_list/sim/SimWindowList.h"
#include "Platform/workspace/sim/SimWorkspace.h"
#include "tests/support/hid_monitor/FakeHIDMonitorServices.h"
#include "tests/support/hid_monitor/HIDMonitorDependencies.h"
#include "tests/support/hid_monitor/RecordingEventSuppressor.h"
#include "tests/support/hid_monitor/ScriptedHIDMonitorListener.h"
#include "tests/support/keyboard_output/VirtualThreadPause.h"
#include "tests/support/settings/SettingsStoreFixture.h"

namespace kestrune {
namespace {

namespace fs = std::filesystem;

constexpr const char* kKarabinerApplication = "/Applications/Karabiner-Elements.app";
constexpr const char* kKarabinerSupportFolder =
    "/Library/Application Support/org.pqrs.Karabiner-Elements";

// The simulated desktop and HID layer the host's services read, on the virtual clock.
class HIDRemoteMonitorTest : public ::testing::Test {
 protected:
  HIDRemoteMonitorPlatform platform() {
    return {.hid = hid,
            .accessibility = accessibility,
            .workspace = workspace,
            .windowList = windowList,
            .events = events,
            .fileExists = [this](const fs::path& path) { return existing.contains(path); },
            .globalEvents = globalEvents,
            .pause = switcherPause};
  }

  std::unique_ptr<HIDRemoteMonitor> makeMonitor() {
    auto dependencies =
        test::hidMonitorDependencies({*settings, suppressor, poll, hid, accessibility, queue});
    dependencies.profileID = test::profileUuid(1);
    dependencies.targetFingerprint = std::string(64, 'a');
    return std::make_unique<HIDRemoteMonitor>(std::move(dependencies),
                                              host.services(actions, nativeKeys), listener);
  }

  lumaro::VirtualMainQueue queue;
  test::VirtualThreadPause switcherPause{&queue.virtualClock()};
  lumaro::platform::SimHidDeviceLister lister;
  lumaro::platform::SimHidManagerSystem hid{lister};
  lumaro::platform::SimAccessibility accessibility;
  lumaro::platform::SimWorkspace workspace;
  lumaro::platform::SimWindowList windowList{&accessibility};
  lumaro::platform::SimInputSession events;
  lumaro::platform::SimGlobalEventMonitor globalEvents{queue};
  std::set<fs::path> existing;
  HIDRemoteMonitorHost host{platform()};
  test::FakeHIDMonitorActionHandlers actions;
  test::FakeHIDMonitorNativeKeys nativeKeys;
  test::SettingsDomain domain;
  std::unique_ptr<AppSettings> settings = domain.load();
  test::RecordingEventSuppressor suppressor;
  test::ScriptedHIDMonitorListener listener;
  int queries = 0;
  RuntimePermissionPoll poll{queue, [this](bool, auto) { ++queries; }};
};

TEST_F(HIDRemoteMonitorTest, ANewMonitorReadsDisabledAndPublishesNothing) {
  auto monitor = makeMonitor();
  int statuses = 0;
  listener.onStatus = [&](const LocalizedMessage&) { ++statuses; };
  queue.advance(lumaro::fromSeconds(5));

  EXPECT_EQ(monitor->status(), (LocalizedMessage{"button_mapping.status.disabled", {}}));
  EXPECT_EQ(statuses, 0);
  EXPECT_TRUE(suppressor.calls().empty());
  EXPECT_EQ(queries, 0);
  EXPECT_EQ(hid.openManagerCount(), 0U);
  EXPECT_FALSE(monitor->isAppSwitcherActive());
  EXPECT_EQ(monitor->profileID(), test::profileUuid(1));
  EXPECT_EQ(monitor->targetFingerprint(), std::string(64, 'a'));
}

TEST_F(HIDRemoteMonitorTest, ButtonInteractionsAreMadeOnFirstUseAndKept) {
  auto monitor = makeMonitor();
  RemoteButtonInteractionController& first = monitor->buttonInteractions();
  EXPECT_EQ(&monitor->buttonInteractions(), &first);
}

TEST_F(HIDRemoteMonitorTest, HostPermissionsNeedBothListenAccessAndTrust) {
  struct Case {
    bool listen;
    bool trusted;
    bool granted;
  };
  for (const Case& row : {Case{true, true, true}, Case{true, false, false},
                          Case{false, true, false}, Case{false, false, false}}) {
    SCOPED_TRACE(testing::Message() << "listen=" << row.listen << " trusted=" << row.trusted);
    hid.setListenAccess(row.listen);
    accessibility.setTrusted(row.trusted);
    EXPECT_EQ(host.system().runtimePermissions(), row.granted);
  }
}

TEST_F(HIDRemoteMonitorTest, HostReadersReadTheFrontmostApplication) {
  const auto& system = host.system();
  EXPECT_EQ(system.frontmostBundleIdentifier(), std::nullopt);
  EXPECT_EQ(system.frontmostProcessIdentifier(), std::nullopt);

  workspace.launchApplication({.processIdentifier = 4242,
                               .bundleIdentifier = "com.example.editor",
                               .localizedName = "Editor"});
  workspace.activateApplication(4242);
  EXPECT_EQ(system.frontmostBundleIdentifier(), "com.example.editor");
  EXPECT_EQ(system.frontmostProcessIdentifier(), 4242);
}

TEST_F(HIDRemoteMonitorTest, KarabinerElementsCountsAsInstalledByItsApplicationOrItsFolders) {
  struct Case {
    const char* name;
    bool registered;
    std::set<fs::path> existing;
    bool installed;
  };
  const Case cases[] = {
      {"registered application", true, {}, true},
      {"application folder only", false, {kKarabinerApplication}, true},
      {"support folder only", false, {kKarabinerSupportFolder}, true},
      {"nothing", false, {"/Applications/Other.app"}, false},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    if (row.registered) {
      workspace.installApplication(std::string(kKarabinerElementsBundleIdentifier),
                                   "/opt/karabiner");
    } else {
      workspace.removeApplication(std::string(kKarabinerElementsBundleIdentifier));
    }
    existing = row.existing;
    EXPECT_EQ(host.system().karabinerElementsInstalled(), row.installed);
    EXPECT_EQ(isKarabinerElementsInstalled(
                  row.registered ? std::optional<fs::path>("/opt/karabiner") : std::nullopt,
                  [&](const fs::path& path) { return row.existing.contains(path); }),
              row.installed);
  }
}

TEST_F(HIDRemoteMonitorTest, AMonitorOnTheHostsServicesReachesTheDesktopsReaders) {
  using lumaro::platform::AccessibilityValue;
  using lumaro::platform::RunningApplication;
  constexpr std::int32_t kDock = 90;
  constexpr std::int32_t kNotes = 12;
  constexpr std::int32_t kMail = 13;
  auto monitor = makeMonitor();
  auto& readers = host.switcherReaders();
  auto& windows = host.switcherWindows();
  EXPECT_EQ(readers.hudState(), AppSwitcherHudState(AppSwitcherHudUnreadable{}));
  EXPECT_EQ(readers.dockWindowCount(), 0);

  // The Dock shows the switcher with Notes highlighted; Notes has one minimised window.
  workspace.launchApplication(RunningApplication{kDock, "com.apple.dock", "Dock"});
  workspace.launchApplication(RunningApplication{kNotes, "com.apple.Notes", "Notes"});
  workspace.launchApplication(RunningApplication{kMail, "com.apple.mail", "Mail"});
  workspace.activateApplication(kMail);
  const auto title = accessibility.addElement(kDock, {{"AXTitle", {std::string("Notes")}}});
  const auto list = accessibility.addElement(
      kDock, {{"AXSubrole", {std::string("AXProcessSwitcherList")}},
              {"AXSelectedChildren", {std::vector<AccessibilityValue>{{title}}}}});
  accessibility.setAttribute(accessibility.applicationElement(kDock), "AXChildren",
                             {std::vector<AccessibilityValue>{{list}}});
  windowList.addWindow({.ownerProcessIdentifier = kDock, .layer = 20});
  const auto window = accessibility.addElement(
      kNotes, {{"AXMinimized", {true}}, {"AXSubrole", {std::string("AXStandardWindow")}}});
  accessibility.setAttribute(accessibility.applicationElement(kNotes), "AXWindows",
                             {std::vector<AccessibilityValue>{{window}}});
  windowList.addWindow({.ownerProcessIdentifier = kNotes, .element = window});

  EXPECT_EQ(readers.hudState(),
            AppSwitcherHudState(AppSwitcherHudVisible{std::string("com.apple.Notes")}));
  EXPECT_EQ(readers.selectedApplication(), (AppSwitcherSelection{kNotes, "com.apple.Notes"}));
  EXPECT_EQ(readers.selectionOnScreen(), (AppSwitcherSelection{kNotes, "com.apple.Notes"}));
  EXPECT_EQ(readers.highlightedTitle(), "Notes");
  EXPECT_EQ(readers.dockWindowCount(), 1);
  EXPECT_EQ(windows.standardWindowCount(kNotes), 1);

  workspace.activateApplication(kNotes);
  EXPECT_EQ(windows.restoreMinimizedWindow("com.apple.Notes", "com.apple.mail"),
            MinimizedWindowRestoreResult::restored);
  EXPECT_EQ(windows.restoreMinimizedWindow("com.apple.Notes", "com.apple.mail"),
            MinimizedWindowRestoreResult::skippedVisibleWindow);
  EXPECT_TRUE(windows.activateApplication(kMail));
  EXPECT_EQ(workspace.frontmostApplication()->processIdentifier, kMail);
  EXPECT_TRUE(windows.activateWindow(kNotes));
  EXPECT_EQ(workspace.frontmostApplication()->processIdentifier, kNotes);
  EXPECT_FALSE(windows.activateWindow(kMail));  // no windows

  EXPECT_FALSE(monitor->isKarabinerElementsRunning());
  workspace.launchApplication(RunningApplication{77, std::nullopt, "Script"});
  workspace.launchApplication(RunningApplication{78, "org.pqrs.Karabiner-EventViewer", "Viewer"});
  EXPECT_TRUE(monitor->isKarabinerElementsRunning());
  EXPECT_EQ(host.system().runningBundleIdentifiers(),
            (std::vector<std::string>{"com.apple.dock", "com.apple.Notes", "com.apple.mail",
                                      "org.pqrs.Karabiner-EventViewer"}));
}

TEST_F(HIDRemoteMonitorTest, HostSwitcherKeysPostOneMarkedEventWithExactFlags) {
  auto& keys = host.switcherKeys();
  events.setHardwareFlags(0x20002);
  ASSERT_TRUE(keys.postKeyState(48, true, 0x100008));
  ASSERT_TRUE(keys.postKeyState(55, false, 0));

  const auto posts = events.posts();
  ASSERT_EQ(posts.size(), 2U);
  EXPECT_EQ(posts[0].location, lumaro::platform::EventTapLocation::hid);
  EXPECT_EQ(posts[0].event.type, lumaro::platform::EventType::keyDown);
  EXPECT_EQ(posts[0].event.keyCode(), 48);
  EXPECT_EQ(posts[0].event.flags, 0x100008U);
  EXPECT_TRUE(isApplicationEvent(posts[0].event));
  EXPECT_EQ(posts[1].event.type, lumaro::platform::EventType::keyUp);
  EXPECT_EQ(posts[1].event.flags, 0U);
  EXPECT_TRUE(isApplicationEvent(posts[1].event));

  // The pause between edges is the platform's.
  const auto before = queue.clock().uptime();
  keys.pause(lumaro::fromMilliseconds(25));
  EXPECT_EQ(queue.clock().uptime() - before, lumaro::fromMilliseconds(25));
}

TEST_F(HIDRemoteMonitorTest, HostSwitcherKeysFailWithoutSourceEventOrPost) {
  auto& keys = host.switcherKeys();
  events.failSourceCreation(true);
  EXPECT_FALSE(keys.postKeyState(48, true, 0x100000));
  events.failSourceCreation(false);
  events.failEventCreationNumber(events.eventCreationCount() + 1);
  EXPECT_FALSE(keys.postKeyState(48, true, 0x100000));
  EXPECT_TRUE(events.posts().empty());
  EXPECT_EQ(events.postAttemptCount(), 0U);

  events.failPostNumber(events.postAttemptCount() + 1);
  EXPECT_FALSE(keys.postKeyState(48, true, 0x100000));
  EXPECT_TRUE(events.posts().empty());
}

TEST_F(HIDRemoteMonitorTest, HostDismissObserverHearsMouseDownsUntilRemoved) {
  auto& observer = host.switcherDismissObserver();
  int clicks = 0;
  auto remover = observer.install([&clicks] { ++clicks; });
  ASSERT_TRUE(remover);
  globalEvents.clickMouse(lumaro::platform::MouseButtonKind::right);
  queue.runDue();
  EXPECT_EQ(clicks, 1);
  (*remover)();
  globalEvents.clickMouse();
  queue.runDue();
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(globalEvents.installedMonitorCount(), 0U);

  globalEvents.refuseInstallation(true);
  EXPECT_FALSE(observer.install([] {}));
}

TEST(HIDRemoteMonitorStatusTest, OpenResultsAreWrittenAsSignedDecimalText) {
  EXPECT_EQ(hid_monitor_status::remoteReadFailed(lumaro::platform::kHidExclusiveAccess),
            (LocalizedMessage{"button_mapping.error.remote_read_failed", {"-536870203"}}));
  EXPECT_EQ(hid_monitor_status::deviceReadFailed(lumaro::platform::kHidNotPermitted).arguments,
            (std::vector<std::string>{"-536870174"}));
  EXPECT_EQ(hid_monitor_status::exclusiveAccess(true).key,
            "button_mapping.error.exclusive_access.karabiner");
  EXPECT_EQ(hid_monitor_status::exclusiveAccess(false).key,
            "button_mapping.error.exclusive_access");
}

}  // namespace
}  // namespace kestrune
