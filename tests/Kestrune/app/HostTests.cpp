// The two hosts: which backend each family gets, where their files go, and how the
// environment picks one.

#include "Kestrune/app/Host.h"
#include "Kestrune/app/LinuxHost.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "Foundation/dispatch/VirtualMainQueue.h"
#include "Platform/audio/AudioHardware.h"
#include "Platform/audio/AudioOutputEngine.h"
#include "Platform/bluetooth/BluetoothLowEnergy.h"
#include "Platform/bluetooth_pairing/PairedBluetoothDevices.h"
#include "Platform/code_signing/CodeSigning.h"
#include "Platform/defaults/UserDefaults.h"
#include "Platform/hid_devices/HidDeviceLister.h"
#include "Platform/hid_event_system/HidEventSystem.h"
#include "Platform/hid_manager/HidManager.h"
#include "Platform/login_item/LoginItem.h"
#include "Platform/system_log/FailureReporter.h"
#include "Platform/trash/Trash.h"
#include "Platform/workspace/Workspace.h"
#include "tests/support/BluezMock.h"
#include "tests/support/LogindMock.h"
#include "tests/support/PulseAudioTestServer.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/X11TestDisplay.h"

namespace kestrune {
namespace {

namespace fs = std::filesystem;
using lumaro::platform::ProcessEnvironment;
using Backends = std::vector<HostBackend>;

ProcessEnvironment environmentWith(lumaro::platform::EnvironmentVariables variables) {
  ProcessEnvironment process;
  process.arguments = {"/opt/k4t4t/Kestrune"};
  process.variables = std::move(variables);
  return process;
}

// Every family of a host is there to be used.
void expectEveryFamily(const Host& host) {
  EXPECT_NE(host.random, nullptr);
  EXPECT_NE(host.defaults, nullptr);
  EXPECT_NE(host.workspace, nullptr);
  EXPECT_NE(host.hidEventSystem, nullptr);
  EXPECT_NE(host.hidDevices, nullptr);
  EXPECT_NE(host.hidManagers, nullptr);
  EXPECT_NE(host.pairedBluetoothDevices, nullptr);
  EXPECT_NE(host.bluetooth, nullptr);
  EXPECT_NE(host.inputSources, nullptr);
  EXPECT_NE(host.globalEvents, nullptr);
  EXPECT_NE(host.inputEvents, nullptr);
  EXPECT_NE(host.accessibility, nullptr);
  EXPECT_NE(host.windowList, nullptr);
  EXPECT_NE(host.hotKeys, nullptr);
  EXPECT_NE(host.alerts, nullptr);
  EXPECT_NE(host.pasteboard, nullptr);
  EXPECT_NE(host.audioHardware, nullptr);
  EXPECT_NE(host.audioOutputEngines, nullptr);
  EXPECT_NE(host.audioInputEngines, nullptr);
  EXPECT_NE(host.audioCapture, nullptr);
  EXPECT_NE(host.microphoneAuthorization, nullptr);
  EXPECT_NE(host.failureReporter, nullptr);
  EXPECT_NE(host.loginItem, nullptr);
  EXPECT_NE(host.childProcesses, nullptr);
  EXPECT_NE(host.authorization, nullptr);
  EXPECT_NE(host.packetLogger, nullptr);
  EXPECT_NE(host.serviceConnector, nullptr);
  EXPECT_NE(host.codeSigning, nullptr);
}

// Whether a stored setting of the application lands in its domain file in `folder`.
bool storesDefaultsIn(Host& host, const fs::path& folder) {
  lumaro::platform::UserDefaults defaults(*host.defaults, "com.fernwick.k4t4t");
  defaults.set("launchCount", std::int64_t{1});
  return defaults.synchronize().has_value() && fs::exists(folder / "com.fernwick.k4t4t.plist");
}

class HostTest : public testing::Test {
 protected:
  // Both steps of the Linux host, over the test's queue.
  std::unique_ptr<Host> linuxHost(ProcessEnvironment process,
                                  lumaro::platform::BundleInformation bundle) {
    // Never the machine's own system bus: a socket that is not there, unless the test names one.
    process.variables.try_emplace("DBUS_SYSTEM_BUS_ADDRESS",
                                  "unix:path=" + (folder_ / "no-system-bus").string());
    auto host = makeLinuxHost(queue_.clock(), std::move(process), std::move(bundle));
    attachMainQueue(*host, queue_);
    return host;
  }

  lumaro::VirtualMainQueue queue_;
  lumaro::test::TemporaryFolder folder_;
};

TEST_F(HostTest, theSimulatedHostSimulatesEveryFamilyAndKeepsItsFilesUnderItsRoot) {
  const fs::path root = folder_ / "sim";
  // Whatever the environment says, nothing of the simulated host goes there.
  auto host = makeSimHost(root, queue_,
                          environmentWith({{"HOME", (folder_ / "home").string()},
                                           {"XDG_DATA_DIRS", (folder_ / "system").string()}}),
                          {});
  expectEveryFamily(*host);
  EXPECT_EQ(host->name, "sim");
  EXPECT_EQ(host->backends(), (Backends{{"paths", "sim_root", ""},
                                        {"random", "system", ""},
                                        {"defaults", "plist_files", ""},
                                        {"workspace", "sim", ""},
                                        {"workspace_notices", "none", ""},
                                        {"hid_event_system", "sim", ""},
                                        {"hid_devices", "sim", ""},
                                        {"hid_manager", "sim", ""},
                                        {"bluetooth_pairing", "sim", ""},
                                        {"bluetooth", "sim", ""},
                                        {"input_sources", "sim", ""},
                                        {"events", "sim", ""},
                                        {"accessibility", "sim", ""},
                                        {"window_list", "sim", ""},
                                        {"hot_keys", "sim", ""},
                                        {"alerts", "sim", ""},
                                        {"pasteboard", "sim", ""},
                                        {"audio_hardware", "sim", ""},
                                        {"audio_output_engine", "sim", ""},
                                        {"audio_input_engine", "sim", ""},
                                        {"audio_capture", "sim", ""},
                                        {"microphone_authorization", "sim", ""},
                                        {"audio_file", "sim", ""},
                                        {"audio_player", "sim", ""},
                                        {"system_log", "sim", ""},
                                        {"trash", "freedesktop", ""},
                                        {"login_item", "sim", ""},
                                        {"child_process", "sim", ""},
                                        {"authorization", "sim", ""},
                                        {"packet_logger", "sim", ""},
                                        {"xpc", "sim", ""},
                                        {"code_signing", "sim", ""}}));
  EXPECT_EQ(host->paths, lumaro::platform::ApplicationPaths::underRoot(root));
  EXPECT_EQ(host->systemRoot, root / "System");
  EXPECT_EQ(&host->clock, &queue_.clock());

  EXPECT_TRUE(storesDefaultsIn(*host, root / "Preferences"));

  std::ofstream(folder_ / "item.txt") << "x";
  ASSERT_NE(host->trash, nullptr);
  EXPECT_EQ(host->trash->trashItem(folder_ / "item.txt"), root / "Trash/files/item.txt");

  EXPECT_FALSE(host->workspace->isApplicationInstalled("com.apple.Safari"));
  EXPECT_EQ(host->hidDevices->copyDevices(), std::vector<lumaro::platform::HidDeviceProperties>{});
  // The voice has its virtual device to play into.
  const auto devices = host->audioHardware->devices();
  ASSERT_TRUE(devices.has_value());
  ASSERT_EQ(devices->size(), 1U);
  EXPECT_EQ(host->audioHardware->deviceUID(devices->front()), "Dunsalo2ch_UID");
  EXPECT_EQ(host->audioOutputEngines->makeEngine()->setCurrentDevice(devices->front()), 0);
  EXPECT_FALSE(fs::exists(folder_ / "home"));
}

TEST_F(HostTest, theLinuxHostUsesTheLinuxBackendsAndSaysWhichFamiliesStaySimulated) {
  const fs::path data = folder_ / "data";
  auto host = linuxHost(environmentWith({{"HOME", (folder_ / "home").string()},
                                         {"XDG_CONFIG_HOME", (folder_ / "config").string()},
                                         {"XDG_DATA_HOME", data.string()},
                                         {"XDG_DATA_DIRS", (folder_ / "system").string()}}),
                        {});
  expectEveryFamily(*host);
  EXPECT_EQ(host->name, "linux");
  EXPECT_EQ(host->backends(), (Backends{{"paths", "xdg", ""},
                                        {"random", "system", ""},
                                        {"defaults", "plist_files", ""},
                                        {"workspace", "desktop_entries", ""},
                                        {"workspace_notices", "none", "logind_unavailable"},
                                        {"hid_event_system", "evdev", ""},
                                        {"hid_devices", "udev", ""},
                                        {"hid_manager", "hidraw", ""},
                                        {"bluetooth_pairing", "bluez", ""},
                                        {"bluetooth", "bluez", ""},
                                        {"input_sources", "sim", "no_linux_backend"},
                                        {"events", "sim", "no_display"},
                                        {"accessibility", "sim", "no_display"},
                                        {"window_list", "sim", "no_display"},
                                        {"hot_keys", "sim", "no_display"},
                                        {"alerts", "sim", "no_linux_backend"},
                                        {"pasteboard", "sim", "no_linux_backend"},
                                        {"audio_hardware", "pulseaudio", ""},
                                        {"audio_output_engine", "pulseaudio", ""},
                                        {"audio_input_engine", "pulseaudio", ""},
                                        {"audio_capture", "pulseaudio", ""},
                                        {"microphone_authorization", "session", ""},
                                        {"audio_file", "ffmpeg", ""},
                                        {"audio_player", "ffmpeg_pulseaudio", ""},
                                        {"system_log", "syslog", ""},
                                        {"trash", "freedesktop", ""},
                                        {"login_item", "xdg_autostart", ""},
                                        {"child_process", "posix_spawn", ""},
                                        {"authorization", "plist_file", ""},
                                        {"packet_logger", "sim", "no_linux_backend"},
                                        {"xpc", "unix_socket", ""},
                                        {"code_signing", "bundle", ""}}));

  EXPECT_TRUE(storesDefaultsIn(*host, folder_ / "config"));
  EXPECT_EQ(host->systemRoot, std::nullopt) << "no fixed paths of that platform here";

  // Installed applications come from the XDG data folders.
  fs::create_directories(folder_ / "system/applications");
  std::ofstream(folder_ / "system/applications/org.gnome.Nautilus.desktop") << "[Desktop Entry]\n";
  EXPECT_TRUE(host->workspace->isApplicationInstalled("org.gnome.Nautilus"));

  ASSERT_NE(host->trash, nullptr);
  EXPECT_EQ(host->trash->folder(), data / "Trash");

  // The login item is an autostart entry in the XDG config home.
  ASSERT_TRUE(host->loginItem->registerItem());
  EXPECT_TRUE(fs::exists(folder_ / "config/autostart/com.fernwick.k4t4t.desktop"));
}

TEST_F(HostTest, theLinuxHostSignsAsItsBundleAndTheSimulatedOneAsNobody) {
  using lumaro::platform::PropertyList;
  lumaro::platform::BundleInformation bundle(
      {{"CFBundleIdentifier", PropertyList("com.fernwick.k4t4t")},
       {"LumaroTeamIdentifier", PropertyList("AB12CD34EF")}});
  auto linuxHost = this->linuxHost(environmentWith({}), bundle);
  EXPECT_EQ(linuxHost->codeSigning->ownSigningInformation(),
            (lumaro::platform::CodeSigningIdentity{"com.fernwick.k4t4t", "AB12CD34EF", true}));
  auto simHost = makeSimHost(folder_ / "sim", queue_, environmentWith({}), bundle);
  EXPECT_EQ(simHost->codeSigning->ownSigningInformation(), std::nullopt);
}

TEST_F(HostTest, aLinuxHostWithoutAHomeKeepsDefaultsInMemoryAndHasNoTrash) {
  auto host = linuxHost(environmentWith({}), {});
  expectEveryFamily(*host);
  EXPECT_EQ(host->trash, nullptr);
  const Backends expected{{"defaults", "in_memory", "no_preferences_folder"},
                          {"trash", "none", "no_data_folder"}};
  const auto backends = host->backends();
  for (const auto& backend : expected) {
    EXPECT_NE(std::find(backends.begin(), backends.end(), backend), backends.end())
        << backend.family;
  }
}

TEST_F(HostTest, theLinuxHostFollowsLogindOnTheSystemBusTheEnvironmentNames) {
  lumaro::test::LogindMock logind;
  ASSERT_TRUE(logind.available()) << logind.skipReason();
  auto host = linuxHost(
      environmentWith({{"DBUS_SYSTEM_BUS_ADDRESS", logind.address()}, {"XDG_SESSION_ID", "c1"}}),
      {});
  const auto backends = host->backends();
  EXPECT_NE(
      std::find(backends.begin(), backends.end(), HostBackend{"workspace_notices", "logind", ""}),
      backends.end());
  int sleeps = 0;
  const auto observer = host->workspace->notificationCenter().addObserver(
      lumaro::platform::WorkspaceNotification::willSleep, queue_, [&sleeps] { ++sleeps; });
  ASSERT_TRUE(logind.prepareForSleep(true));
  EXPECT_TRUE(lumaro::test::PulseAudioTestServer::eventually(
      [&] {
        queue_.runDue();
        return sleeps == 1;
      },
      std::chrono::seconds(5)));
}

TEST_F(HostTest, theLinuxHostReachesBluetoothdOnTheSystemBusTheEnvironmentNames) {
  lumaro::test::BluezMock bluez;
  if (!bluez.available()) {
    if (lumaro::test::BluezMock::required()) {
      FAIL() << bluez.skipReason();
    }
    GTEST_SKIP() << bluez.skipReason();
  }
  auto host = linuxHost(environmentWith({{"DBUS_SYSTEM_BUS_ADDRESS", bluez.address()}}), {});
  auto central = host->bluetooth->makeCentral(nullptr, {});
  EXPECT_TRUE(lumaro::test::PulseAudioTestServer::eventually(
      [&] {
        queue_.runDue();
        return central->state() == lumaro::platform::BluetoothCentralState::poweredOn;
      },
      std::chrono::seconds(5)));
  EXPECT_EQ(host->pairedBluetoothDevices->pairedDevices(),
            (std::vector<lumaro::platform::PairedBluetoothDevice>{{"a4-c1-38-00-b0-03", "MI RC"}}));
}

TEST_F(HostTest, theEnvironmentPicksTheHost) {
  const std::string state = (folder_ / "state").string();
  struct Case {
    const char* name;
    std::optional<std::string> value;  // nothing: the variable is not set
    std::string host;                  // empty: no host, this error
    std::string error;
  };
  const Case cases[] = {
      {"unset", std::nullopt, "linux", ""},
      {"empty", "", "linux", ""},
      {"linux", "linux", "linux", ""},
      {"sim", "sim", "sim", ""},
      {"unknown", "Sim", "", "KESTRUNE_HOST must be \"sim\" or \"linux\", not \"Sim\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    lumaro::platform::EnvironmentVariables variables{{"XDG_STATE_HOME", state}};
    if (c.value) {
      variables.emplace("KESTRUNE_HOST", *c.value);
    }
    auto host = makeHost(queue_, environmentWith(variables), {});
    if (c.host.empty()) {
      ASSERT_FALSE(host.has_value());
      EXPECT_EQ(host.error().description(), c.error);
      continue;
    }
    ASSERT_TRUE(host.has_value()) << host.error().description();
    EXPECT_EQ((*host)->name, c.host);
    if (c.host == "sim") {
      EXPECT_EQ((*host)->paths.logFolder(), folder_ / "state/k4t4t/sim-host/Logs/k4t4t");
    }
  }

  // A scripted run never reaches the real devices, whatever host is asked for.
  for (const char* requested : {"linux", "Sim", ""}) {
    SCOPED_TRACE(requested);
    auto scripted = makeHost(queue_,
                             environmentWith({{"XDG_STATE_HOME", state},
                                              {"KESTRUNE_HOST", requested},
                                              {"KESTRUNE_SIM_SCENARIO", "demo.json"}}),
                             {});
    ASSERT_TRUE(scripted.has_value()) << scripted.error().description();
    EXPECT_EQ((*scripted)->name, "sim");
  }

  auto homeless = makeHost(queue_, environmentWith({{"KESTRUNE_HOST", "sim"}}), {});
  ASSERT_FALSE(homeless.has_value());
  EXPECT_EQ(homeless.error().reason, HostSelectionError::Reason::missingStateFolder);
  EXPECT_EQ(homeless.error().description(),
            "KESTRUNE_HOST=sim needs a state folder: set HOME or XDG_STATE_HOME");
}

TEST_F(HostTest, theEnvironmentTellsTheDesktopSession) {
  const struct {
    lumaro::platform::EnvironmentVariables variables;
    DesktopSessionKind kind;
  } cases[] = {
      {{}, DesktopSessionKind::none},
      {{{"DISPLAY", ""}}, DesktopSessionKind::none},
      {{{"DISPLAY", ":1"}}, DesktopSessionKind::x11},
      {{{"DISPLAY", ":1"}, {"XDG_SESSION_TYPE", "x11"}}, DesktopSessionKind::x11},
      // Xwayland's display belongs to a Wayland session.
      {{{"DISPLAY", ":1"}, {"XDG_SESSION_TYPE", "wayland"}}, DesktopSessionKind::wayland},
      {{{"DISPLAY", ":1"}, {"WAYLAND_DISPLAY", "wayland-0"}}, DesktopSessionKind::wayland},
      {{{"WAYLAND_DISPLAY", "wayland-0"}}, DesktopSessionKind::wayland},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.variables));
    EXPECT_EQ(desktopSessionKind(environmentWith(c.variables)), c.kind);
  }
}

// The input, accessibility, hot-key and window-list families of a Linux host in one session.
Backends desktopBackends(const Host& host) {
  Backends found;
  for (const auto& backend : host.backends()) {
    if (backend.family == "events" || backend.family == "hot_keys" ||
        backend.family == "window_list" || backend.family == "accessibility") {
      found.push_back(backend);
    }
  }
  return found;
}

TEST_F(HostTest, theLinuxHostPicksTheDesktopBackendsBySession) {
  // A Wayland session without a writable /dev/uinput, and an X11 display nobody serves.
  auto makeWithout = [this](lumaro::platform::EnvironmentVariables variables) {
    auto process = environmentWith(std::move(variables));
    process.variables.try_emplace("DBUS_SYSTEM_BUS_ADDRESS",
                                  "unix:path=" + (folder_ / "no-system-bus").string());
    auto host = makeLinuxHost(queue_.clock(), std::move(process), {});
    host->uinputDevice = folder_ / "no-uinput";
    attachMainQueue(*host, queue_);
    return host;
  };
  auto wayland = makeWithout({{"WAYLAND_DISPLAY", "wayland-0"}});
  expectEveryFamily(*wayland);
  EXPECT_EQ(desktopBackends(*wayland), (Backends{{"events", "sim", "no_uinput"},
                                                 {"accessibility", "atspi", ""},
                                                 {"window_list", "sim", "wayland"},
                                                 {"hot_keys", "sim", "wayland"}}));
  EXPECT_EQ(wayland->windowList->copyWindowInfo({}), std::nullopt);
  auto unserved = makeWithout({{"DISPLAY", "unix:" + (folder_ / "no-x-server").string()}});
  EXPECT_EQ(desktopBackends(*unserved), (Backends{{"events", "sim", "x11_unavailable"},
                                                  {"accessibility", "sim", "x11_unavailable"},
                                                  {"window_list", "sim", "x11_unavailable"},
                                                  {"hot_keys", "sim", "x11_unavailable"}}));

  lumaro::test::X11TestDisplay display;
  LUMARO_REQUIRE_X_DISPLAY(display);
  auto x11 = makeWithout({{"DISPLAY", display.name()}});
  expectEveryFamily(*x11);
  EXPECT_EQ(desktopBackends(*x11), (Backends{{"events", "x11", ""},
                                             {"accessibility", "atspi", ""},
                                             {"window_list", "ewmh", ""},
                                             {"hot_keys", "x11", ""}}));
  EXPECT_TRUE(x11->windowList->copyWindowInfo({}).has_value());
}

// Every facility member of a host, as the list of backends should show it.
std::vector<const HostFacilityRecord*> everyFacility(const Host& host) {
  return {&host.pathsBackend,
          &host.random,
          &host.defaults,
          &host.workspace,
          &host.workspaceNotices,
          &host.hidEventSystem,
          &host.hidDevices,
          &host.hidManagers,
          &host.pairedBluetoothDevices,
          &host.bluetooth,
          &host.inputSources,
          &host.globalEvents,
          &host.inputEvents,
          &host.accessibility,
          &host.windowList,
          &host.hotKeys,
          &host.audioHardware,
          &host.audioOutputEngines,
          &host.audioInputEngines,
          &host.audioCapture,
          &host.failureReporter,
          &host.trash,
          &host.loginItem};
}

TEST_F(HostTest, everyFacilityIsInTheListOfBackendsOnceAndNamed) {
  std::vector<std::unique_ptr<Host>> hosts;
  hosts.push_back(makeSimHost(folder_ / "sim", queue_, environmentWith({}), {}));
  hosts.push_back(linuxHost(environmentWith({{"HOME", (folder_ / "home").string()}}), {}));
  hosts.push_back(linuxHost(environmentWith({}), {}));
  for (const auto& host : hosts) {
    SCOPED_TRACE(host->name);
    const auto backends = host->backends();
    for (const HostFacilityRecord* facility : everyFacility(*host)) {
      EXPECT_NE(std::find(backends.begin(), backends.end(), facility->entry()), backends.end())
          << facility->entry().family;
    }
    std::set<std::string> families;
    for (const auto& backend : backends) {
      EXPECT_FALSE(backend.backend.empty()) << backend.family;
      EXPECT_TRUE(families.insert(backend.family).second) << backend.family;
    }
  }
}

TEST_F(HostTest, eachFamilyIsOneLogLine) {
  auto host = linuxHost(environmentWith({{"HOME", folder_.path().string()}}), {});
  const auto lines = hostBackendLines(*host);
  ASSERT_EQ(lines.size(), host->backends().size());
  EXPECT_EQ(lines[2], "HOST BACKEND host=linux family=defaults backend=plist_files");
  EXPECT_EQ(lines[5], "HOST BACKEND host=linux family=hid_event_system backend=evdev");
  EXPECT_EQ(lines[6], "HOST BACKEND host=linux family=hid_devices backend=udev");
  EXPECT_EQ(lines[7], "HOST BACKEND host=linux family=hid_manager backend=hidraw");
}

}  // namespace
}  // namespace kestrune
