#pragma once

// What the composition root hands the coordinator: the platform families it reaches, the main
// queue, the application's long-lived services and stores, what the process was started with,
// the two functions a caller may replace, the first audio devices and the factory of the
// coordinator's named work queues. Everything referenced outlives the coordinator.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/Log.h"
#include "Foundation/dispatch/WorkQueue.h"
#include "Kestrune/audio/AudioDeviceInfo.h"
#include "Kestrune/hid/HIDReportRunLoop.h"

namespace lumaro {
class MainQueue;
}  // namespace lumaro
namespace lumaro::platform {
class Accessibility;
class Alerts;
class AudioCaptureSystem;
class AudioFileSystem;
class AudioPlayers;
class Trash;
class AudioHardware;
class AudioInputEngineFactory;
class AudioOutputEngineFactory;
class BluetoothLowEnergy;
class GlobalEventMonitor;
class BundleInformation;
class GlobalHotKeys;
class HidDeviceLister;
class HidEventSystem;
class HidManagerSystem;
class InputSession;
class InputSources;
class MicrophoneAuthorization;
class PairedBluetoothDevices;
class RandomSource;
class UserDefaults;
class Workspace;
class WindowList;
struct ProcessEnvironment;
}  // namespace lumaro::platform

namespace kestrune {

class AppSettings;
class ChromecastFeatureIntegration;
class ChromecastNativeInput;
class CoreAudioDeviceCatalog;
class HIDRemoteMonitorHost;
class KeyboardContext;
class KeyboardInjector;
class LocalFeatureSupport;
class LoginItemService;
class MacroFeatureIntegration;
class NoticeCenter;
class PrivateFeatureIntegration;
class LocalizationStore;
class PublicDiagnosticEventSink;
class RecordingAssetStore;
class RuntimePermissionPoll;
class SiriRemoteFeatureIntegration;
class TextLookup;
class ThreadPause;
class TranscriptArchiveStore;
enum class ButtonAction;
struct CustomApplicationProfile;
struct CustomKeyboardShortcut;

// Performs an external action for every remote; answers whether it was performed.
using ExternalActionSender =
    std::function<bool(ButtonAction, const std::optional<CustomKeyboardShortcut>&,
                       const std::optional<CustomApplicationProfile>&, bool focusApplication)>;
// Finds an installed application by bundle identifier.
using CustomApplicationURLResolver =
    std::function<std::optional<std::filesystem::path>(const std::string& bundleIdentifier)>;

// The platform families the coordinator and the collaborators it makes reach.
struct BridgeAppModelPlatform {
  lumaro::platform::HidEventSystem& hidEventSystem;
  lumaro::platform::HidManagerSystem& hidManagers;
  lumaro::platform::InputSession& inputEvents;
  // The modifier-flag events of every application, as the input-source monitor watches the Fn
  // key.
  lumaro::platform::GlobalEventMonitor& globalEvents;
  lumaro::platform::InputSources& inputSources;
  lumaro::platform::Accessibility& accessibility;
  lumaro::platform::GlobalHotKeys& hotKeys;
  lumaro::platform::Workspace& workspace;
  // The windows of every application, read for what a switch left on screen.
  const lumaro::platform::WindowList& windowList;
  // The central role through which the Xiaomi remotes' bridges reach their remotes.
  lumaro::platform::BluetoothLowEnergy& bluetooth;
  lumaro::platform::Alerts& alerts;
  lumaro::platform::AudioHardware& audioHardware;
  lumaro::platform::AudioOutputEngineFactory& audioOutputEngines;
  lumaro::platform::AudioInputEngineFactory& audioInputEngines;
  lumaro::platform::AudioCaptureSystem& audioCapture;
  lumaro::platform::MicrophoneAuthorization& microphoneAuthorization;
  lumaro::platform::AudioFileSystem& audioFiles;
  // Plays the stored recordings.
  lumaro::platform::AudioPlayers& audioPlayers;
  // The user's trash, where a file replaced by an export goes; none without one.
  const lumaro::platform::Trash* trash;
  // The application's own user-defaults domain, where the key-mapping recovery records live.
  lumaro::platform::UserDefaults& standardDefaults;
  // The attached HID devices and the paired Bluetooth devices, joined to name Siri Remotes.
  const lumaro::platform::HidDeviceLister& hidDevices;
  const lumaro::platform::PairedBluetoothDevices& pairedBluetoothDevices;
};

struct BridgeAppModelDependencies {
  BridgeAppModelPlatform platform;
  // The queue all model state lives on; its clock is the coordinator's clock.
  lumaro::MainQueue& mainQueue;
  AppSettings& settings;
  // The feature hooks.
  PrivateFeatureIntegration& privateFeature;
  MacroFeatureIntegration& macroFeature;
  LocalFeatureSupport& localFeatures;
  LoginItemService& loginItemService;
  TranscriptArchiveStore& transcriptArchiveStore;
  RecordingAssetStore& recordingAssetStore;
  KeyboardContext& keyboard;
  // Performs the external actions of the coordinator's own dispatcher.
  KeyboardInjector& keyboardInjector;
  RuntimePermissionPoll& permissionPoll;
  // The host's side of the HID remote monitors the coordinator builds, and the hooks of their
  // report threads (a loop that is never available keeps a monitor on the main queue).
  HIDRemoteMonitorHost& hidMonitorHost;
  HIDReportRunLoop::ThreadHooks hidReportThreadHooks;
  // Where the public diagnostic events go.
  PublicDiagnosticEventSink& events;
  // The user-visible texts in the chosen language.
  const TextLookup& texts;
  // The same texts with the locale they are formatted in.
  const LocalizationStore& localization;
  // The texts that follow the system's preferred languages instead (the in-app notices').
  const TextLookup& preferredLanguageTexts;
  // Where in-app notices are posted.
  NoticeCenter& notices;
  CoreAudioDeviceCatalog& audioDevices;
  // The pauses between the edges of posted keys.
  ThreadPause& pause;
  // Where new record identifiers come from.
  lumaro::platform::RandomSource& random;
  const lumaro::platform::ProcessEnvironment& process;
  const lumaro::platform::BundleInformation& bundle;
  // Where the platform's fixed paths (the Siri Remote component's installer receipt) are looked
  // up; none on a host that has none of them, where no such file counts as present.
  std::optional<std::filesystem::path> systemRoot;
  // The boot session of the running system; none when it cannot be read.
  std::optional<std::string> bootSession;
  // Absent: the coordinator's own action dispatcher performs external actions.
  std::optional<ExternalActionSender> externalActionSender;
  CustomApplicationURLResolver customApplicationURLResolver;
  // The first value of the published output devices; the application passes none, since the
  // lists fill when the coordinator starts.
  std::vector<AudioDeviceInfo> initialAudioDevices;
  // Make the Chromecast and Siri Remote facades, once each; the Chromecast one over the native
  // input the coordinator hands it.
  std::function<std::unique_ptr<ChromecastFeatureIntegration>(ChromecastNativeInput&)>
      makeChromecastFeature;
  std::function<std::unique_ptr<SiriRemoteFeatureIntegration>()> makeSiriRemoteFeature;
  // Makes each of the coordinator's serial work queues by its label.
  lumaro::WorkQueueFactory makeWorkQueue;
};

}  // namespace kestrune
