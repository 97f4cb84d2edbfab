#pragma once

// The coordinator's button road alone, on the simulated host of a coordinator testbed and its
// virtual time: made of what the coordinator would make it of (the mappers over the simulated
// HID event system, the suppressor, the Siri Remote's switcher), over a recording fake of its
// port and published properties of its own, which a test sets as the other roles would.

#include <memory>
#include <optional>
#include <string>

#include "Kestrune/keyboard_output/KeyboardContext.h"
#include "Kestrune/keyboard_output/KeyboardEventTapSuppressor.h"
#include "Kestrune/keyboard_output/KeyboardInjector.h"
#include "Kestrune/model/CoordinatorDiagnosticEvent.h"
#include "Kestrune/model/button_road/ButtonRoad.h"
#include "Kestrune/model/button_road/SiriRemoteAppSwitcher.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/remote_buttons/RemoteNativeKeyMapper.h"
#include "Kestrune/remote_buttons/RemoteVoiceFunctionMapper.h"
#include "Kestrune/siri_remote/SiriRemoteCursorFeedbackController.h"
#include "tests/support/model/BridgeAppModelTestbed.h"
#include "tests/support/model/RecordingButtonRoadPort.h"

namespace kestrune::test {

class ButtonRoadTestbed {
 public:
  // The testbed outlives this one.
  explicit ButtonRoadTestbed(BridgeAppModelTestbed& bed) : bed_(bed) {}
  ButtonRoadTestbed(const ButtonRoadTestbed&) = delete;
  ButtonRoadTestbed& operator=(const ButtonRoadTestbed&) = delete;
  ~ButtonRoadTestbed() {
    road_.reset();
    bed_.mainQueue().runDue();
  }

  // Makes the role (replacing one made before); `sender` performs its external actions, the
  // application's injector when none is given.
  ButtonRoad& make(std::optional<ExternalActionSender> sender = std::nullopt) {
    road_.reset();
    dependencies_ = std::make_unique<BridgeAppModelDependencies>(bed_.dependencies());
    BridgeAppModelDependencies& dependencies = *dependencies_;
    const BridgeAppModelPlatform& platform = dependencies.platform;
    KeyboardContext& keyboard = dependencies.keyboard;
    diagnostics_ = std::make_unique<CoordinatorDiagnosticRecorder>(
        bed_.settings().voiceAudio(), bed_.settings().onboarding(), dependencies.random,
        dependencies.events);
    const auto mapper = [&](const RemoteNativeKeyFamily& family) {
      return makeNativeKeyMapper(family, platform.hidEventSystem, platform.standardDefaults,
                                 dependencies.bootSession);
    };
    ExternalActionSender performer =
        sender ? *sender
               : ExternalActionSender(
                     [&injector = dependencies.keyboardInjector](
                         ButtonAction action, const auto& shortcut, const auto& profile,
                         bool focus) { return injector.send(action, shortcut, profile, focus); });
    road_ = std::make_unique<ButtonRoad>(
        ButtonRoad::Services{
            .settings = bed_.settings(),
            .profiles = bed_.settings().profiles(),
            .macroFeature = dependencies.macroFeature,
            .mainQueue = bed_.mainQueue(),
            .random = dependencies.random,
            .platform = platform,
            .keyboard = keyboard,
            .permissionPoll = dependencies.permissionPoll,
            .hidMonitorHost = dependencies.hidMonitorHost,
            .hidReportThreadHooks = dependencies.hidReportThreadHooks,
            .preferredLanguageTexts = dependencies.preferredLanguageTexts,
            .notices = dependencies.notices,
            .customApplicationURLResolver = dependencies.customApplicationURLResolver,
            .externalActionSender = std::move(performer),
            .diagnostics = *diagnostics_,
            .voiceFunctionMapper = std::make_unique<RemoteVoiceFunctionMapper>(
                RemoteVoiceFunctionMapper::xiaomiServiceProvider(platform.hidEventSystem)),
            .remoteNativeKeyMapper = mapper(xiaomiNativeKeyFamily()),
            .siriNativeKeyMapper = mapper(siriRemoteNativeKeyFamily()),
            .chromecastNativeKeyMapper = mapper(chromecastNativeKeyFamily()),
            .hidEventSuppressor = std::make_unique<KeyboardEventTapSuppressor>(
                KeyboardEventTapSuppressor::Dependencies{
                    .events = platform.inputEvents,
                    .eventTapRunLoop = keyboard.eventTapRunLoop(),
                    .hardwareModifierState = keyboard.hardwareModifierState(),
                    .observation = keyboard.observation(),
                    .clock = bed_.mainQueue().clock(),
                }),
            .appSwitcher = std::make_unique<SiriRemoteAppSwitcher>(SiriRemoteAppSwitcher::Services{
                .mainQueue = bed_.mainQueue(),
                .inputEvents = platform.inputEvents,
                .pause = dependencies.pause,
                .workspace = platform.workspace,
                .accessibility = platform.accessibility,
                .windowList = platform.windowList,
            }),
            .siriRemoteCursorFeedback = std::make_unique<SiriRemoteCursorFeedbackController>(),
        },
        published_,
        ButtonRoad::Writes{
            .hidStatus = published_.hidStatus,
            .activeRemoteButtons = published_.activeRemoteButtons,
            .lastRemoteButtonPress = published_.lastRemoteButtonPress,
            .remoteButtonReadiness = published_.remoteButtonReadiness,
            .buttonGestureLearningStatus = published_.buttonGestureLearningStatus,
            .buttonGestureLearningResult = published_.buttonGestureLearningResult,
            .voiceKeyCompatibilityWarning = published_.voiceKeyCompatibilityWarning,
        },
        port_);
    return *road_;
  }

  ButtonRoad& road() { return *road_; }
  BridgeAppModelPublished& published() { return published_; }
  RecordingButtonRoadPort& port() { return port_; }

 private:
  BridgeAppModelTestbed& bed_;
  BridgeAppModelPublished published_;
  RecordingButtonRoadPort port_;
  std::unique_ptr<BridgeAppModelDependencies> dependencies_;
  std::unique_ptr<CoordinatorDiagnosticRecorder> diagnostics_;
  std::unique_ptr<ButtonRoad> road_;
};

}  // namespace kestrune::test
