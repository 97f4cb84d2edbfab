#pragma once

// The host: every Platform backend the application uses, chosen here and nowhere else. The
// simulated host runs every family that has a simulated backend on it and keeps every file
// (settings, logs, trash) under one root folder; the Linux host takes the Linux backend where
// a family has one and the simulated one otherwise. Both record which backend each family
// got, for the log. The process entry makes
// one host and keeps it for the life of the process; the objects it builds hold references
// into it. Main queue only.
//
// A later family joins as a facility member below, named for its family in the constructor, and
// is made with its backend's name in makeSimHost() (Host.cpp) and makeLinuxHost() (LinuxHost.cpp,
// the shell's: what links the host alone builds no Linux backend). The list of backends, and so
// the log, is made from the members, so none can be left out of it.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Expected.h"
#include "Foundation/Time.h"
#include "Foundation/dispatch/WorkQueue.h"
#include "Foundation/files/Files.h"
#include "Platform/alerts/Alerts.h"
#include "Platform/bundle/BundleInformation.h"
#include "Platform/environment/ProcessEnvironment.h"
#include "Platform/pasteboard/Pasteboard.h"
#include "Platform/paths/ApplicationPaths.h"

namespace lumaro {
class Clock;
class MainQueue;
class WorkQueue;
}  // namespace lumaro
namespace lumaro::platform {
class Accessibility;
class AuthorizationRights;
class AudioCaptureSystem;
class AudioFileSystem;
class AudioPlayers;
class AudioHardware;
class AudioInputEngineFactory;
class AudioOutputEngineFactory;
class BluetoothLowEnergy;
class ChildProcesses;
class CodeSigning;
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
class MicrophoneAuthorization;
class PacketLoggerService;
class PairedBluetoothDevices;
class RandomSource;
class ServiceConnector;
class Trash;
class WindowList;
class Workspace;
class WorkspaceNoticeSource;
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

// One facility of a host as its list of backends has it. Made with its family's name (it has no
// other constructor), it adds itself to that list, so every facility the host declares is in
// the list, in declaration order. Never copied or moved, since the list refers to it.
class HostFacilityRecord {
 public:
  using List = std::vector<const HostFacilityRecord*>;

  HostFacilityRecord(List& list, std::string_view family) : entry_{std::string(family), {}, {}} {
    list.push_back(this);
  }
  HostFacilityRecord(const HostFacilityRecord&) = delete;
  HostFacilityRecord& operator=(const HostFacilityRecord&) = delete;

  // Names the backend the family runs on, and why it is another than the host would give it.
  void setBackend(std::string backend, std::string reason = {}) {
    entry_.backend = std::move(backend);
    entry_.reason = std::move(reason);
  }
  const HostBackend& entry() const { return entry_; }

 private:
  HostBackend entry_;
};

// A facility of a host that is one object: the object is set together with its backend's name.
template <typename T>
class HostFacility final : public HostFacilityRecord {
 public:
  HostFacility(List& list, std::string_view family) : HostFacilityRecord(list, family) {}

  // A null object where the host has none, with the backend named "none".
  void set(std::unique_ptr<T> object, std::string backend, std::string reason = {}) {
    object_ = std::move(object);
    setBackend(std::move(backend), std::move(reason));
  }

  T* get() const { return object_.get(); }
  T& operator*() const { return *object_; }
  T* operator->() const { return object_.get(); }
  friend bool operator==(const HostFacility& facility, std::nullptr_t) {
    return facility.object_ == nullptr;
  }

 private:
  std::unique_ptr<T> object_;
};

struct Host {
  // Wired by the factories; never copied or moved, since its members refer to each other.
  Host(std::string name, const lumaro::Clock& clock, lumaro::platform::ProcessEnvironment process,
       lumaro::platform::BundleInformation bundle, lumaro::platform::ApplicationPaths paths);
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  // Each family with its backend, in the order of the facilities below; the two facilities of
  // the events family make one entry while they run on the same backend.
  std::vector<HostBackend> backends() const;

 private:
  friend void attachMainQueue(Host& host, lumaro::MainQueue& mainQueue,
                              std::unique_ptr<lumaro::platform::Alerts> alerts,
                              std::unique_ptr<lumaro::platform::Pasteboard> pasteboard,
                              const lumaro::WorkQueueFactory& workQueues);

  // Every facility below, in declaration order: each adds itself as it is made.
  HostFacilityRecord::List facilities_;
  lumaro::MainQueue* mainQueue_ = nullptr;

 public:
  const std::string name;  // "sim" or "linux"
  // The queue that all model state lives on, once attached; its clock reads the host's time.
  lumaro::MainQueue& mainQueue() const;
  bool hasMainQueue() const { return mainQueue_ != nullptr; }
  const lumaro::Clock& clock;
  // What the process was started with, and where its files go.
  const lumaro::platform::ProcessEnvironment process;
  const lumaro::platform::BundleInformation bundle;
  const lumaro::platform::ApplicationPaths paths;
  // How the paths were found: under a root folder, or from the XDG variables.
  HostFacilityRecord pathsBackend;
  // Where the fixed paths of the platform the system was made for (installer receipts, helper
  // tools) are looked up: the simulated host keeps them under its root; the Linux host has none.
  std::optional<std::filesystem::path> systemRoot;
  // Where the Linux host makes its virtual input device in a Wayland session (/dev/uinput).
  std::filesystem::path uinputDevice;
  // The second step of the host's kind (attachMainQueue()), set by the factory that made it;
  // the queues it needs come from the root's factory, or are threads of their own without one.
  void (*attachLoopFamilies)(Host& host, const lumaro::WorkQueueFactory& workQueues) = nullptr;

  // Used from any thread: the logger draws the segments' randomness on its own queue.
  HostFacility<lumaro::platform::RandomSource> random;
  std::unique_ptr<lumaro::FileWriter> fileWriter;  // atomic replacement of whole files
  // The queue the preference files are written on, made before and outliving the defaults; none
  // where they are written on the main queue.
  std::unique_ptr<lumaro::WorkQueue> preferenceWrites;
  HostFacility<lumaro::platform::DefaultsBackend> defaults;
  // What the host's kind keeps for the families below, made before and outliving them: the Linux
  // host's connections to the desktop's accessibility bus and to bluetoothd, with their threads
  // (LinuxHost.cpp). None on the simulated host.
  struct Connections {
    virtual ~Connections() = default;
  };
  std::unique_ptr<Connections> connections;
  HostFacility<lumaro::platform::Workspace> workspace;
  // What posts the host's own sleep, wake and session notices into the workspace's center
  // (logind on Linux); none on the simulated host, whose tests post them. Made after the
  // workspace and ended before it.
  HostFacility<lumaro::platform::WorkspaceNoticeSource> workspaceNotices;
  HostFacility<lumaro::platform::HidEventSystem> hidEventSystem;
  HostFacility<lumaro::platform::HidDeviceLister> hidDevices;
  // HID managers: the remotes' input reports, and whether the process may listen to them.
  HostFacility<lumaro::platform::HidManagerSystem> hidManagers;
  HostFacility<lumaro::platform::PairedBluetoothDevices> pairedBluetoothDevices;
  // Bluetooth Low Energy: the central role through which the voice remotes are reached.
  HostFacility<lumaro::platform::BluetoothLowEnergy> bluetooth;
  HostFacility<lumaro::platform::InputSources> inputSources;
  // Modifier-flag changes of the whole desktop, seen whichever application is in front.
  HostFacility<lumaro::platform::GlobalEventMonitor> globalEvents;
  // Synthetic input posted into the session, the keyboard's state, and event taps.
  HostFacility<lumaro::platform::InputSession> inputEvents;
  // The accessibility tree of the desktop: the focused element and its attributes.
  HostFacility<lumaro::platform::Accessibility> accessibility;
  // The window server's list of windows: owners, layers and bounds.
  HostFacility<lumaro::platform::WindowList> windowList;
  // System-wide hot keys, reported to the application whichever application is in front.
  HostFacility<lumaro::platform::GlobalHotKeys> hotKeys;
  // Modal alerts with the user's answer.
  HostFacility<lumaro::platform::Alerts> alerts;
  // The desktop's clipboard.
  HostFacility<lumaro::platform::Pasteboard> pasteboard;
  HostFacility<lumaro::platform::AudioHardware> audioHardware;
  // The simulated players' callback queue, made before and outliving their engines; none on a
  // host whose engines have threads of their own.
  std::unique_ptr<lumaro::WorkQueue> audioPlayerCallbacks;
  // Engines that play voice into the devices of audioHardware.
  HostFacility<lumaro::platform::AudioOutputEngineFactory> audioOutputEngines;
  // Engines that capture the input devices of audioHardware, and capture sessions for the
  // Bluetooth inputs among them.
  HostFacility<lumaro::platform::AudioInputEngineFactory> audioInputEngines;
  HostFacility<lumaro::platform::AudioCaptureSystem> audioCapture;
  // Whether the user lets the application record from the microphones.
  HostFacility<lumaro::platform::MicrophoneAuthorization> microphoneAuthorization;
  // Compressed audio files written from samples (the recordings).
  HostFacility<lumaro::platform::AudioFileSystem> audioFiles;
  HostFacility<lumaro::platform::AudioPlayers> audioPlayers;
  // Where the diagnostic logger reports its own problems.
  HostFacility<lumaro::platform::FailureReporter> failureReporter;
  // The user's trash; none when the user has no data folder.
  HostFacility<lumaro::platform::Trash> trash;
  // Whether the session opens the application at login.
  HostFacility<lumaro::platform::LoginItem> loginItem;
  // The programs the application runs and waits for (a terminal's own focus tool).
  HostFacility<lumaro::platform::ChildProcesses> childProcesses;
  // The authorization rights database the trace right is looked up and obtained in.
  HostFacility<lumaro::platform::AuthorizationRights> authorization;
  // The system's Bluetooth HCI trace service (PacketLogger); checks handed-over
  // authorizations in `authorization`.
  HostFacility<lumaro::platform::PacketLoggerService> packetLogger;
  // Connections to privileged services by name (the HCI trace helper).
  HostFacility<lumaro::platform::ServiceConnector> serviceConnector;
  // The application's own signing information, which the helper must match.
  HostFacility<lumaro::platform::CodeSigning> codeSigning;
};

// Every family simulated, every file under `root` (Preferences, Application Support, Logs,
// Trash, Applications, and System for the platform's fixed paths) whatever the process environment
// says: user defaults are property-list files in "<root>/Preferences", so settings survive a
// restart. Randomness is the system's. Only the first step: see attachMainQueue().
std::unique_ptr<Host> makeSimHost(const std::filesystem::path& root, const lumaro::Clock& clock,
                                  lumaro::platform::ProcessEnvironment process,
                                  lumaro::platform::BundleInformation bundle);

// The desktop session the process runs in, as its environment tells: X11 when DISPLAY is set and
// the session is not Wayland (XDG_SESSION_TYPE says "wayland" or WAYLAND_DISPLAY is set),
// Wayland, or none. The Linux host posts and watches input, reads windows and takes hot keys
// through the X server in an X11 session; in a Wayland session it posts through its own
// /dev/uinput device where it may (monitors, taps and hot keys refused, no window list); without
// a display those families stay simulated.
enum class DesktopSessionKind { x11, wayland, none };
DesktopSessionKind desktopSessionKind(const lumaro::platform::ProcessEnvironment& process);

// The second step: makes the families that deliver on the main queue, over `mainQueue`, which
// outlives the host, with the event loop's own alerts and pasteboard where it has them (else
// simulated ones). The preference files are written behind their changes on a queue from
// `workQueues` (the root's), or on the main queue when it makes none; the simulated players call
// back on a queue from it, or on a thread of their own. Once per host.
void attachMainQueue(Host& host, lumaro::MainQueue& mainQueue,
                     std::unique_ptr<lumaro::platform::Alerts> alerts = nullptr,
                     std::unique_ptr<lumaro::platform::Pasteboard> pasteboard = nullptr,
                     const lumaro::WorkQueueFactory& workQueues = {});

// Both steps at once, for a run whose main queue exists from the start (tests, tools).
std::unique_ptr<Host> makeSimHost(const std::filesystem::path& root, lumaro::MainQueue& mainQueue,
                                  lumaro::platform::ProcessEnvironment process,
                                  lumaro::platform::BundleInformation bundle,
                                  const lumaro::WorkQueueFactory& workQueues = {});

inline constexpr std::string_view kHostVariable = "KESTRUNE_HOST";
// The scenario file of a scripted run on simulated remotes (SimulationScenario.h).
inline constexpr std::string_view kSimulationScenarioVariable = "KESTRUNE_SIM_SCENARIO";

// One log line per family: "HOST BACKEND host=<name> family=<family> backend=<backend>", with
// " reason=<reason>" where the family runs on another backend than the host would give it.
std::vector<std::string> hostBackendLines(const Host& host);

}  // namespace kestrune
