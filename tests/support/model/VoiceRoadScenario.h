#pragma once

// The voice road as a user has it set up, for the tests that walk it from the remote to the
// editor: the coordinator on the simulated host (or with other backends put in by the test), a
// bonded Xiaomi voice remote (model number "RC003") whose keyboard service the coordinator's
// voice-function mapping can write, Accessibility and Input Monitoring granted, the right option
// key as the voice key with the Fn tap mode off and the mapping on, the voice tool "other", the
// Dunsalo two-channel device selected, the transcript history on, and an editor in front with a
// focused text field that a stand-in for the voice tool types into once the key is let go.
// Nothing here neutralises the remote's voice key: the coordinator's own mapping has to. The
// editor and the voice tool may instead be real ones on a desktop that `adjustHost`'s backends
// reach (Editor::onDesktop): the test then names their field (useField) and grants the trust.

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "Kestrune/app/Host.h"
#include "Kestrune/app/VoiceToolStandIn.h"
#include "Kestrune/audio/VirtualAudioOutput.h"
#include "Kestrune/bluetooth_bridge/XiaomiBluetoothBridge.h"
#include "Kestrune/model/BridgeAppModel.h"
#include "Kestrune/model/voice_road/BluetoothVoiceState.h"
#include "Kestrune/onboarding/OnboardingVocabulary.h"
#include "Kestrune/voice_session/VoiceKeyMode.h"
#include "Platform/bluetooth/sim/SimXiaomiVoiceRemote.h"
#include "Platform/text/Utf16.h"
#include "tests/support/model/BridgeAppModelTestbed.h"

namespace kestrune::test {

class VoiceRoadScenario {
 public:
  static constexpr std::int32_t kEditorProcess = 4310;
  static constexpr const char* kEditorBundle = "com.example.editor";
  static constexpr const char* kEditorName = "Editor";
  // What the field holds before the session; the caret stands at its end.
  static constexpr const char* kFieldText = "Shopping list: ";
  // What the voice tool types: what the spoken fixture says.
  static constexpr const char* kPhrase = "Turn on the living room lights.";

  enum class Editor { simulated, onDesktop };

  // `adjustHost` may put other backends into the simulated host before the application is made.
  explicit VoiceRoadScenario(const std::function<void(Host&)>& adjustHost = {},
                             Editor editor = Editor::simulated)
      : bed_({}, {}, adjustHost) {
    const bool simulated = editor == Editor::simulated;
    if (simulated) {
      bed_.accessibility().setTrusted(true);
    }
    bed_.hidManagers().setListenAccess(true);
    // The remote's keyboard service, as the system lists it once the remote is bonded.
    bed_.hidEventSystem().addKeyboardService(0x1001, 0x2717, 0x32B8, 0x3A000001);
    AppSettings& settings = bed_.settings();
    settings.voiceAudio().voiceKeyMode = VoiceKeyMode::rightOption;
    settings.voiceAudio().voiceFnTapModeEnabled = false;
    settings.preferences().customMappingEnabled = true;
    settings.onboarding().setOnboardingVoiceTool(OnboardingVoiceTool::other);
    settings.voiceAudio().selectedAudioDeviceUID = "Dunsalo2ch_UID";
    settings.voiceAudio().localTranscriptHistoryEnabled = true;
    if (simulated) {
      openEditor();
    }

    remote_ = std::make_unique<lumaro::platform::SimXiaomiVoiceRemote>(
        bed_.bluetooth(), lumaro::platform::SimXiaomiVoiceRemote::Setup{
                              .identifier = remoteIdentifier(), .modelNumber = "RC003"});
    bed_.makeModel();
    // The application's own start: audio devices, the output, the HID settings and monitors.
    bed_.model().startIfNeeded();
    bed_.settings().profiles().registerBluetoothRemote(remoteIdentifier());
    bed_.model().connectBluetoothIdentifier(remoteIdentifier(), false);
    bridge_ = bed_.roles().bluetoothRemotes.bluetoothBridge(remoteIdentifier());
    ready_ =
        runUntil([this] { return isBridgeReady() && bed_.roles().audioPath.output().isReady(); },
                 std::chrono::seconds(30));

    if (simulated) {
      voiceTool_ = std::make_unique<VoiceToolStandIn>(bed_.mainQueue(), bed_.inputEvents(),
                                                      bed_.accessibility(), field_,
                                                      VoiceToolStandIn::Setup{.phrase = kPhrase});
    }
  }
  VoiceRoadScenario(const VoiceRoadScenario&) = delete;
  VoiceRoadScenario& operator=(const VoiceRoadScenario&) = delete;
  // The bridges go before the simulated remote they are linked to.
  ~VoiceRoadScenario() {
    voiceTool_.reset();
    bed_.destroyModel();
  }

  static lumaro::Uuid remoteIdentifier() {
    return *lumaro::Uuid::parse("B1E0C003-0000-4000-8000-0000000000C3");
  }

  // The remote's bridge is ready and the output configured.
  bool isReady() const { return ready_; }
  BridgeAppModelTestbed& bed() { return bed_; }
  BridgeAppModel& model() { return bed_.model(); }
  lumaro::platform::SimXiaomiVoiceRemote& remote() { return *remote_; }
  XiaomiBluetoothBridge& bridge() { return *bridge_; }
  lumaro::platform::AccessibilityElement field() const { return field_; }
  // The desktop editor's field (Editor::onDesktop).
  void useField(lumaro::platform::AccessibilityElement field) { field_ = field; }
  // The simulated voice tool (Editor::simulated).
  VoiceToolStandIn& voiceTool() { return *voiceTool_; }
  // The field's text now.
  std::string fieldText() {
    const auto value = bed_.application().host().accessibility->attributeValue(field_, "AXValue");
    return value && *value && (*value)->text() ? *(*value)->text() : std::string();
  }

  // Runs the main queue and the coordinator's work queues on virtual time, in steps of at most
  // 5 ms so that the work queues' timers run on time too, until `done` holds or `bound` has
  // passed; gives done() at the end.
  bool runUntil(const std::function<bool()>& done, lumaro::Duration bound) {
    lumaro::VirtualMainQueue& queue = bed_.mainQueue();
    const lumaro::MonotonicTime end = queue.clock().uptime() + bound;
    const auto check = [&] {
      bed_.workQueues().runDue();
      return done();
    };
    while (queue.clock().uptime() < end) {
      const lumaro::Duration step =
          std::min<lumaro::Duration>(std::chrono::milliseconds(5), end - queue.clock().uptime());
      if (queue.runUntil(queue.clock().uptime() + step, check)) {
        return true;
      }
    }
    return check();
  }
  void runFor(lumaro::Duration duration) {
    runUntil([] { return false; }, duration);
  }

 private:
  bool isBridgeReady() const {
    return bridge_->lifecycle().kind == BluetoothLifecyclePhase::Kind::ready;
  }
  void openEditor() {
    bed_.workspace().launchApplication(lumaro::platform::RunningApplication{
        kEditorProcess, std::string(kEditorBundle), std::string(kEditorName)});
    bed_.workspace().activateApplication(kEditorProcess);
    const std::string text = kFieldText;
    const auto end = static_cast<std::int64_t>(lumaro::platform::text::utf16Length(text));
    field_ = bed_.accessibility().addElement(
        kEditorProcess,
        {{"AXRole", lumaro::platform::AccessibilityValue{std::string("AXTextArea")}},
         {"AXValue", lumaro::platform::AccessibilityValue{text}},
         {"AXSelectedTextRange",
          lumaro::platform::AccessibilityValue{lumaro::platform::text::Utf16Range{end, 0}}}});
    bed_.accessibility().focus(field_);
  }

  BridgeAppModelTestbed bed_;
  std::unique_ptr<lumaro::platform::SimXiaomiVoiceRemote> remote_;
  XiaomiBluetoothBridge* bridge_ = nullptr;
  lumaro::platform::AccessibilityElement field_;
  bool ready_ = false;
  std::unique_ptr<VoiceToolStandIn> voiceTool_;
};

}  // namespace kestrune::test
