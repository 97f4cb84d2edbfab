#pragma once

// The host: every Platform backend the application uses, chosen here and nowhere else. The
// simulated host runs every family that has a simulated backend on it and keeps every file
// (settings, logs, trash) under one root folder; the Linux host takes the Linux backend where
// a family has one and the simulated one otherwise. Both record which backend each family
// got, for the log. The process entry makes
// one host and keeps it for the life of the process; the objects it builds hold references
// into it. Main queue only.
//
// A later family joins in four places: a member below, its construction in makeSimHost() and
// makeLinuxHost() (Host.cpp), and one `backends` entry in each, which is what the log says.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Expected.h"
#include "Foundation/Time.h"
#include "Foundation/files/Files.h"
#include "Platform/bundle/BundleInformation.h"
#include "Platform/environment/ProcessEnvironment.h"
#include "Platform/paths/ApplicationPaths.h"

namespace lumaro {
class MainQueue;
class WorkQueue;
}  // namespace lumaro
namespace lumaro::platform {
class Accessibility;
class AudioCaptureSystem;
class AudioHardware;
class AudioInputEngineFactory;
class AudioOutputEngineFactory;
class BluetoothLowEnergy;
class DefaultsBackend;
class FailureReporter;
class GlobalHotKeys;
class HidDeviceLister;
class GlobalEventMonitor;
class HidEventSystem;
class HidManagerSystem;
class InputSession;
class InputSources;
class LoginItem;
class PairedBluetoothDevices;
class RandomSource;
class Trash;
class WindowList;
class Workspace;
}  // namespace lumaro::platform

namespace kestrune {

// The backend one family runs on, as the log names it.
struct HostBackend {
  std::string family;   // "defaults", "workspace", ...
  std::string backend;  // "sim", "plist_files", "desktop_entries", "syslog", ...
  // Why the family runs on another backend than the host would give it; empty when it does not.
  std::string reason;

  friend bool operator==(const HostBackend&, const HostBackend&) = default;
};

struct Host {
  // Wired by the factories; never copied or moved, since its members refer to each other.
  Host(std::string name, lumaro::MainQueue& mainQueue, lumaro::platform::ProcessEnvironment process,
       lumaro::platform::BundleInformation bundle, lumaro::platform::ApplicationPaths paths);
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  const std::string name;  // "sim" or "linux"
  // The queue that all model state lives on; its clock is the host's clock.
  lumaro::MainQueue& mainQueue;
  const lumaro::Clock& clock;
  // What the process was started with, and where its files go.
  const lumaro::platform::ProcessEnvironment process;
  const lumaro::platform::BundleInformation bundle;
  const lumaro::platform::ApplicationPaths paths;

  // Used from any thread: the logger draws the segments' randomness on its own queue.
  std::unique_ptr<lumaro::platform::RandomSource> random;
  std::unique_ptr<lumaro::FileWriter> fileWriter;  // atomic replacement of whole files
  std::unique_ptr<lumaro::platform::DefaultsBackend> defaults;
  std::unique_ptr<lumaro::platform::Workspace> workspace;
  std::unique_ptr<lumaro::platform::HidEventSystem> hidEventSystem;
  std::unique_ptr<lumaro::platform::HidDeviceLister> hidDevices;
  // HID managers: the remotes' input reports, and whether the process may listen to them.
  std::unique_ptr<lumaro::platform::HidManagerSystem> hidManagers;
  std::unique_ptr<lumaro::platform::PairedBluetoothDevices> pairedBluetoothDevices;
  // Bluetooth Low Energy: the central role through which the voice remotes are reached.
  std::unique_ptr<lumaro::platform::BluetoothLowEnergy> bluetooth;
  std::unique_ptr<lumaro::platform::InputSources> inputSources;
  // Modifier-flag changes of the whole desktop, seen whichever application is in front.
  std::unique_ptr<lumaro::platform::GlobalEventMonitor> globalEvents;
  // Synthetic input posted into the session, the keyboard's state, and event taps.
  std::unique_ptr<lumaro::platform::InputSession> inputEvents;
  // The accessibility tree of the desktop: the focused element and its attributes.
  std::unique_ptr<lumaro::platform::Accessibility> accessibility;
  // The window server's list of windows: owners, layers and bounds.
  std::unique_ptr<lumaro::platform::WindowList> windowList;
  // System-wide hot keys, reported to the application whichever application is in front.
  std::unique_ptr<lumaro::platform::GlobalHotKeys> hotKeys;
  std::unique_ptr<lumaro::platform::AudioHardware> audioHardware;
  // The simulated players' callback thread, made before and outliving their engines; none on a
  // host whose engines have threads of their own.
  std::unique_ptr<lumaro::WorkQueue> audioPlayerCallbacks;
  // Engines that play voice into the devices of audioHardware.
  std::unique_ptr<lumaro::platform::AudioOutputEngineFactory> audioOutputEngines;
  // Engines that capture the input devices of audioHardware, and capture sessions for the
  // Bluetooth inputs among them.
  std::unique_ptr<lumaro::platform::AudioInputEngineFactory> audioInputEngines;
  std::unique_ptr<lumaro::platform::AudioCaptureSystem> audioCapture;
  // Where the diagnostic logger reports its own problems.
  std::unique_ptr<lumaro::platform::FailureReporter> failureReporter;
  // The user's trash; none when the user has no data folder.
  std::unique_ptr<lumaro::platform::Trash> trash;
  // Whether the session opens the application at login.
  std::unique_ptr<lumaro::platform::LoginItem> loginItem;

  // Each family with its backend, in the order they were made.
  std::vector<HostBackend> backends;
};

// Every family simulated, every file under `root` (Preferences, Application Support, Logs,
// Trash, Applications) whatever the process environment says: user defaults are property-list
// files in "<root>/Preferences", so settings survive a restart. The clock is the main queue's
// and randomness the system's.
std::unique_ptr<Host> makeSimHost(const std::filesystem::path& root, lumaro::MainQueue& mainQueue,
                                  lumaro::platform::ProcessEnvironment process,
                                  lumaro::platform::BundleInformation bundle);

// The Linux backend of each family that has one (user defaults as property lists in the XDG
// config home, desktop entries for installed applications, the session's PulseAudio server for
// audio, the system log, the freedesktop trash, an XDG autostart entry for the login item), the
// simulated backend of the others.
std::unique_ptr<Host> makeLinuxHost(lumaro::MainQueue& mainQueue,
                                    lumaro::platform::ProcessEnvironment process,
                                    lumaro::platform::BundleInformation bundle);

// The host the environment asks for: "KESTRUNE_HOST=sim" gives the simulated host with its
// root at "sim-host" in the application's state folder ("$XDG_STATE_HOME/k4t4t", where its
// logs go); unset, empty or "linux" gives the Linux host. The error says in one line what is
// wrong: an unknown value, or a simulated host without a state folder.
lumaro::Expected<std::unique_ptr<Host>, std::string> makeHost(
    lumaro::MainQueue& mainQueue, lumaro::platform::ProcessEnvironment process,
    lumaro::platform::BundleInformation bundle);

inline constexpr std::string_view kHostVariable = "KESTRUNE_HOST";

// One log line per family: "HOST BACKEND host=<name> family=<family> backend=<backend>", with
// " reason=<reason>" where the family runs on another backend than the host would give it.
std::vector<std::string> hostBackendLines(const Host& host);

}  // namespace kestrune
