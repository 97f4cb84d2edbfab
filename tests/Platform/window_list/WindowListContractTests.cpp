// One contract for every window list: windows front to back with their owner's process, layer
// and bounds, on-screen reads without hidden windows, and desktop elements left out when asked;
// then what an X11 desktop's list makes of the window manager's hints (and of their absence, and
// of bad ones), and the running applications the Linux workspace reads from the same windows. Run
// against the simulated list and the X11 one on the run's private X server, with the test playing
// the window manager.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <vector>

#include "Platform/window_list/linux/EwmhWindowList.h"
#include "Platform/window_list/sim/SimWindowList.h"
#include "Platform/workspace/linux/DesktopEntryWorkspace.h"
#include "Platform/workspace/linux/EwmhDesktopWindows.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/X11TestDisplay.h"
#include "tests/support/x11/X11TestClient.h"

namespace lumaro::platform {
namespace {

struct ListedWindow {
  std::int32_t pid = 0;
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  bool hidden = false;
  bool desktop = false;
};

struct SimWindowListBackend {
  bool ready(std::string&) { return true; }
  // Adds the windows, front first.
  void show(const std::vector<ListedWindow>& windows) {
    for (const auto& window : windows) {
      list.addWindow({.ownerProcessIdentifier = window.pid,
                      .layer = 0,
                      .x = window.x,
                      .y = window.y,
                      .width = window.width,
                      .height = window.height,
                      .onScreen = !window.hidden,
                      .desktopElement = window.desktop});
    }
  }
  WindowList& windows() { return list; }
  SimWindowList list;
};

// The test as the window manager of the run's X server: it publishes its windows' hints and the
// stacking list, and takes them all back when done.
struct X11WindowListBackend {
  bool ready(std::string& reason) {
    if (!display.available()) {
      reason = display.skipReason();
      return false;
    }
    manager = std::make_unique<test::X11TestClient>(display.name());
    list = EwmhWindowList::open(display.name());
    return manager->connected() && list != nullptr;
  }
  void show(const std::vector<ListedWindow>& listed) {
    std::vector<std::uint32_t> stacking;
    for (const auto& window : listed) {
      const auto id = manager->createWindow(static_cast<int>(window.x), static_cast<int>(window.y),
                                            static_cast<int>(window.width),
                                            static_cast<int>(window.height), true);
      manager->setItems(id, "_NET_WM_PID", "CARDINAL", {static_cast<std::uint32_t>(window.pid)});
      if (window.hidden) {
        manager->setItems(id, "_NET_WM_STATE", "ATOM", {manager->atom("_NET_WM_STATE_HIDDEN")});
      }
      if (window.desktop) {
        manager->setItems(id, "_NET_WM_WINDOW_TYPE", "ATOM",
                          {manager->atom("_NET_WM_WINDOW_TYPE_DESKTOP")});
      }
      stacking.insert(stacking.begin(), id);
      created.push_back(id);
    }
    manager->setItems(manager->root(), "_NET_CLIENT_LIST_STACKING", "WINDOW", stacking);
  }
  WindowList& windows() { return *list; }
  ~X11WindowListBackend() {
    if (manager && manager->connected()) {
      manager->deleteProperty(manager->root(), "_NET_CLIENT_LIST_STACKING");
      manager->deleteProperty(manager->root(), "_NET_ACTIVE_WINDOW");
      for (const auto id : created) {
        manager->destroyWindow(id);
      }
    }
  }

  test::X11TestDisplay display;
  std::unique_ptr<test::X11TestClient> manager;
  std::unique_ptr<EwmhWindowList> list;
  std::vector<std::uint32_t> created;
};

template <typename Backend>
class WindowListContractTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string reason;
    if (!backend_.ready(reason)) {
      if (!reason.empty()) {
        if (test::X11TestDisplay::underContinuousIntegration()) {
          FAIL() << reason;
        }
        GTEST_SKIP() << reason;
      }
      FAIL() << "the backend did not start";
    }
  }
  Backend backend_;
};

using WindowListBackends = testing::Types<SimWindowListBackend, X11WindowListBackend>;
TYPED_TEST_SUITE(WindowListContractTest, WindowListBackends);

std::optional<std::int32_t> ownerOf(const WindowInfo& entry) {
  auto found = entry.find(kWindowOwnerPIDKey);
  if (found == entry.end() || found->second.number() == nullptr) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(*found->second.number());
}

std::vector<std::int32_t> ownersOf(const std::optional<std::vector<WindowInfo>>& entries) {
  std::vector<std::int32_t> owners;
  for (const auto& entry : entries.value_or(std::vector<WindowInfo>{})) {
    owners.push_back(ownerOf(entry).value_or(-1));
  }
  return owners;
}

TYPED_TEST(WindowListContractTest, listsWindowsFrontToBackAndLeavesOutWhatIsAskedFor) {
  this->backend_.show({{101, 100, 100, 400, 300, false, false},
                       {102, 50, 60, 200, 100, true, false},
                       {103, 0, 0, 1280, 800, false, true}});
  const struct {
    WindowListOptions options;
    std::vector<std::int32_t> owners;
  } cases[] = {
      {{}, {101, 102, 103}},
      {{.onScreenOnly = true}, {101, 103}},
      {{.excludeDesktopElements = true}, {101, 102}},
      {{.onScreenOnly = true, .excludeDesktopElements = true}, {101}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.options.onScreenOnly << c.options.excludeDesktopElements);
    EXPECT_EQ(ownersOf(this->backend_.windows().copyWindowInfo(c.options)), c.owners);
  }
  const auto front = this->backend_.windows().copyWindowInfo({.onScreenOnly = true});
  ASSERT_TRUE(front && !front->empty());
  EXPECT_EQ(front->front().at(std::string(kWindowLayerKey)), WindowInfoValue{0.0});
  EXPECT_EQ(front->front().at(std::string(kWindowBoundsKey)),
            (WindowInfoValue{WindowInfoDictionary{{std::string(kWindowBoundsX), 100},
                                                  {std::string(kWindowBoundsY), 100},
                                                  {std::string(kWindowBoundsWidth), 400},
                                                  {std::string(kWindowBoundsHeight), 300}}}));
}

class EwmhWindowListTest : public testing::Test {
 protected:
  void SetUp() override {
    LUMARO_REQUIRE_X_DISPLAY(backend_.display);
    std::string reason;
    ASSERT_TRUE(backend_.ready(reason));
  }
  X11WindowListBackend backend_;
};

TEST_F(EwmhWindowListTest, withoutAWindowManagerTheMappedTopLevelWindowsAreListed) {
  test::X11TestClient& client = *backend_.manager;
  const auto back = client.createWindow(10, 20, 300, 200, true);
  const auto front = client.createWindow(30, 40, 320, 240, true);
  const auto unmapped = client.createWindow(0, 0, 50, 50, false);
  backend_.created = {back, front, unmapped};
  client.setBytes(front, "WM_NAME", "STRING", "Caf\xE9");
  const auto entries = backend_.list->copyWindowInfo({});
  ASSERT_TRUE(entries.has_value());
  ASSERT_EQ(entries->size(), 2U);
  EXPECT_EQ((*entries)[0].at(std::string(kWindowNameKey)), WindowInfoValue{"Caf\xC3\xA9"});
  EXPECT_EQ(ownerOf((*entries)[0]), std::nullopt);
  EXPECT_EQ((*entries)[1].at(std::string(kWindowBoundsKey)).dictionary()->at("X"), 10);
}

TEST_F(EwmhWindowListTest, badHintsAreReadAsAbsentAndGoneWindowsLeftOut) {
  test::X11TestClient& manager = *backend_.manager;
  backend_.show({{201, 100, 100, 400, 300, false, false}, {202, 10, 10, 100, 100, false, false}});
  const auto framed = backend_.created[0];
  const auto odd = backend_.created[1];
  // The frame adds 4 pixels at each side and a 20-pixel title bar.
  manager.setItems(framed, "_NET_FRAME_EXTENTS", "CARDINAL", {4, 4, 20, 4});
  manager.setBytes(framed, "_NET_WM_NAME", "UTF8_STRING", "caf\xE9");
  // A process written as text, not a 32-bit cardinal.
  manager.setBytes(odd, "_NET_WM_PID", "CARDINAL", "202");
  // A window destroyed while the manager still lists it.
  const auto gone = manager.createWindow(0, 0, 10, 10, true);
  manager.setItems(manager.root(), "_NET_CLIENT_LIST_STACKING", "WINDOW", {odd, framed, gone});
  manager.destroyWindow(gone);
  const auto entries = backend_.list->copyWindowInfo({});
  ASSERT_TRUE(entries.has_value());
  ASSERT_EQ(entries->size(), 2U);
  EXPECT_EQ(ownerOf((*entries)[0]), 201);
  EXPECT_EQ((*entries)[0].at(std::string(kWindowNameKey)), WindowInfoValue{"caf\xEF\xBF\xBD"});
  EXPECT_EQ((*entries)[0].at(std::string(kWindowBoundsKey)),
            (WindowInfoValue{
                WindowInfoDictionary{{"X", 96}, {"Y", 80}, {"Width", 408}, {"Height", 324}}}));
  EXPECT_EQ(ownerOf((*entries)[1]), std::nullopt);
}

TEST_F(EwmhWindowListTest, theWorkspaceNamesRunningApplicationsByTheirWindowsClass) {
  test::TemporaryFolder folder;
  std::ofstream(folder / "org.example.Editor.desktop")
      << "[Desktop Entry]\nName=Example Editor\nName[de]=Beispiel\nStartupWMClass=Editor\n";
  test::X11TestClient& manager = *backend_.manager;
  backend_.show({{4242, 100, 100, 400, 300, false, false}, {4343, 0, 0, 100, 100, true, false}});
  manager.setBytes(backend_.created[0], "WM_CLASS", "STRING", std::string("editor\0Editor\0", 14));
  manager.setBytes(backend_.created[1], "WM_CLASS", "STRING", std::string("term\0Term\0", 10));
  manager.setItems(manager.root(), "_NET_ACTIVE_WINDOW", "WINDOW", {backend_.created[0]});
  DesktopEntryWorkspace workspace({folder.path()}, nullptr, {},
                                  EwmhDesktopWindows::open(backend_.display.name()));
  const RunningApplication editor{4242, "org.example.Editor", "Example Editor"};
  EXPECT_EQ(workspace.frontmostApplication(), editor);
  const auto running = workspace.runningApplications();
  ASSERT_EQ(running.size(), 2U);
  EXPECT_EQ(running[0].application, editor);
  EXPECT_TRUE(running[0].isActive);
  EXPECT_EQ(running[0].bundleLocation, folder / "org.example.Editor.desktop");
  EXPECT_EQ(running[1].application, (RunningApplication{4343, std::nullopt, "Term"}));
  EXPECT_TRUE(running[1].isHidden);
  EXPECT_FALSE(running[1].isActive);
  EXPECT_TRUE(workspace.activate(4343, true));
  EXPECT_FALSE(workspace.activate(9999, true));
}

}  // namespace
}  // namespace lumaro::platform
