// Turning a button edge of any remote into its configured action: the binding a press captures,
// the recognition of single, double and long presses with hold modes and repeat for the sources
// whose edges the coordinator recognises itself, the held key of a hold-down mode, and the
// external action carried out through the action sender with the custom-application checks, the
// voice destination's target switch and the failure notice. Also the handlers every Xiaomi HID
// monitor calls for the same work.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Foundation/EnumTable.h"
#include "Foundation/Log.h"
#include "Kestrune/hid_monitor/HIDRemoteMonitor.h"
#include "Kestrune/hid_monitor/HIDRemoteMonitorServices.h"
#include "Kestrune/keyboard_output/KeyboardContext.h"
#include "Kestrune/keyboard_output/KeyboardHoldExecution.h"
#include "Kestrune/model/BridgeAppModel.h"
#include "Kestrune/model/state/ButtonRoadState.h"
#include "Kestrune/remote_buttons/CustomApplicationProfile.h"
#include "Kestrune/remote_buttons/RemoteButtonInteractionController.h"
#include "Kestrune/remote_buttons/RemoteButtonInteractionSnapshot.h"
#include "Kestrune/settings/AppSettings.h"
#include "Kestrune/settings/MacroFeatureIntegration.h"
#include "Kestrune/voice_session/VoiceInputDestinationCoordinator.h"
#include "Platform/accessibility/Accessibility.h"
#include "Platform/crypto/RandomSource.h"
#include "Platform/workspace/Workspace.h"

namespace kestrune {
namespace {

// Actions the coordinator carries out itself, or nothing at all: a binding of only these needs
// no Accessibility trust.
bool needsAccessibility(const ConfiguredButtonAction& configured) {
  switch (configured.action) {
    case ButtonAction::disabled:
    case ButtonAction::toggleLongRecording:
    case ButtonAction::openCommonPhrases:
      return false;
    default:
      return true;
  }
}

// The companion remotes' sources, which recognise a migrated repeat button only as a click.
bool isCompanionSource(std::string_view source) {
  return source.starts_with("mobile:") || source == "watch";
}

// The kind of source a profile-bound request names in its log line.
std::string_view profileBoundSourceKind(std::string_view source) {
  if (source.starts_with("hid:")) {
    return "hid";
  }
  if (source.starts_with("mobile:")) {
    return "mobile";
  }
  if (source.starts_with("apple:")) {
    return "apple_remote";
  }
  if (source.starts_with("chromecast:")) {
    return "chromecast";
  }
  return "host";
}

// What a press's validity check compares against: the state of the world at the edge.
struct ConfiguredEdge {
  RemoteButton button;
  std::optional<lumaro::Uuid> profileID;
  RemoteButtonInteractionSnapshot snapshot;
  bool needsAccessibility = false;
  // None when no application was in front.
  std::optional<std::int32_t> frontmostProcess;
};

std::optional<std::int32_t> frontmostProcess(const lumaro::platform::Workspace& workspace) {
  const auto frontmost = workspace.frontmostApplication();
  return frontmost ? std::optional(frontmost->processIdentifier) : std::nullopt;
}

}  // namespace

// The coordinator's side of every Xiaomi HID monitor. Owned by the coordinator's button road;
// inert once the coordinator is going away.
class BridgeAppModel::HIDActionHandlers final : public HIDMonitorActionHandlers {
 public:
  explicit HIDActionHandlers(BridgeAppModel& model)
      : model_(model), alive_(model.lifetime_.watch()) {}

  bool performAction(RemoteButton, ButtonTrigger,
                     const ConfiguredButtonAction& configured) override {
    return alive_ && model_.performExternalConfiguredAction(configured);
  }
  bool beginHold(const ConfiguredButtonAction& configured) override {
    return alive_ && model_.beginConfiguredHold(configured);
  }
  void endHold(std::string_view reason) override {
    if (alive_) {
      model_.endConfiguredHold(reason);
    }
  }
  std::optional<HoldTargetActions> holdTargets(const ProfileID& profileID,
                                               RemoteButton button) const override {
    if (!alive_) {
      return std::nullopt;
    }
    return HoldTargetActions{
        .single = model_.resolvedConfiguredAction(button, ButtonTrigger::singleClick, profileID),
        .longPress = model_.resolvedConfiguredAction(button, ButtonTrigger::longPress, profileID),
    };
  }
  bool performOverrideAction(const ProfileID& profileID, RemoteButton button,
                             ButtonTrigger trigger) override {
    if (!alive_) {
      return false;
    }
    const std::string source = "hid:" + (profileID ? profileID->uuidString() : "unassigned");
    return model_.performButtonProfileBoundAction(profileID, button, trigger, source);
  }
  // No button profile binds anything in this system.
  bool hasOverrideBinding(const ProfileID&, RemoteButton, ButtonTrigger) const override {
    return false;
  }

 private:
  BridgeAppModel& model_;
  lumaro::LifetimeToken::Watch alive_;
};

HIDMonitorActionHandlers& BridgeAppModel::hidMonitorActionHandlers() {
  auto& handlers = buttons_->hidActionHandlers;
  if (!handlers) {
    handlers = std::make_unique<HIDActionHandlers>(*this);
  }
  return *handlers;
}

ConfiguredButtonAction BridgeAppModel::resolvedConfiguredAction(
    RemoteButton button, ButtonTrigger trigger,
    const std::optional<lumaro::Uuid>& profileID) const {
  std::optional<ConfiguredButtonAction> resolved;
  if (settings().configuredActionOverride) {
    resolved = settings().configuredActionOverride(profileID, button, trigger);
  }
  if (!resolved) {
    resolved = settings().configuredBaseAction(button, trigger, profileID);
  }
  return resolved->normalizedForExecution();
}

RemoteButtonInteractionSnapshot BridgeAppModel::buttonInteractionSnapshot(
    RemoteButton button, const std::optional<lumaro::Uuid>& profileID) const {
  RemoteButtonInteractionSnapshot snapshot =
      settings().interactionSnapshot(button, profileID, [](ButtonTrigger) { return false; });
  snapshot.holdableSingle = resolvedConfiguredAction(button, ButtonTrigger::singleClick, profileID);
  snapshot.holdableLong = resolvedConfiguredAction(button, ButtonTrigger::longPress, profileID);
  if (snapshot.mode && isHoldDown(*snapshot.mode) && !snapshot.blockers(*snapshot.mode).empty()) {
    snapshot.mode = RemoteButtonHoldMode::once;
  }
  return snapshot;
}

void BridgeAppModel::handleConfiguredButtonInteraction(RemoteButtonPhase phase, RemoteButton button,
                                                       const std::optional<lumaro::Uuid>& profileID,
                                                       const std::string& source,
                                                       ConfiguredActionPerformer perform) {
  ButtonRoadState& road = *buttons_;
  // Kept here as well: the action the edge performs may cancel this source, which drops the
  // controller from the table while it still runs the edge.
  std::shared_ptr<RemoteButtonInteractionController> controller =
      road.configuredButtonInteractions[source];
  if (!controller) {
    controller = std::make_shared<RemoteButtonInteractionController>(
        mainQueue_,
        [&random = dependencies_.random] { return lumaro::platform::randomUuid(random); });
    road.configuredButtonInteractions[source] = controller;
  }
  if (profileID) {
    road.configuredButtonInteractionOwners[source] = *profileID;
  } else {
    road.configuredButtonInteractionOwners.erase(source);
  }

  // The validity check compares against the snapshot as first built; the press runs a copy.
  RemoteButtonInteractionSnapshot captured = buttonInteractionSnapshot(button, profileID);
  RemoteButtonInteractionSnapshot adjusted = captured;

  // The companion remotes give a repeat the migration chose no repeat of their own, unless the
  // mode hook decides the button's mode; then the snapshot's mode, which already holds its
  // answer, stands.
  const auto& migrated = adjusted.settings.migratedRepeatButtons;
  if (isCompanionSource(source) && migrated &&
      std::ranges::find(*migrated, lumaro::toRaw(button)) != migrated->end()) {
    const auto& modeOverride = settings().interactionModeOverride;
    if (!modeOverride || !modeOverride(profileID, button)) {
      adjusted.mode = RemoteButtonHoldMode::once;
    }
  }

  const auto& workspace = dependencies_.platform.workspace;
  const ConfiguredButtonAction& repeatCandidate =
      adjusted.mode == RemoteButtonHoldMode::repeatLong ? adjusted.longPress : adjusted.single;
  const auto frontmost = workspace.frontmostApplication();
  adjusted.repeatAllowed = HIDRemoteMonitor::shouldRepeat(
      repeatCandidate, frontmost ? frontmost->bundleIdentifier : std::nullopt);

  ConfiguredEdge edge{
      .button = button,
      .profileID = profileID,
      .snapshot = std::move(captured),
      .needsAccessibility = needsAccessibility(adjusted.single) ||
                            needsAccessibility(adjusted.doubleClick) ||
                            needsAccessibility(adjusted.longPress),
      .frontmostProcess = frontmostProcess(workspace),
  };

  auto valid = [this, alive = lifetime_.watch(), edge = std::move(edge)] {
    if (!alive) {
      return false;
    }
    if (edge.needsAccessibility && !dependencies_.platform.accessibility.isProcessTrusted()) {
      return false;
    }
    if (macroFeature().isEditorActive.get()) {
      return false;
    }
    if (frontmostProcess(dependencies_.platform.workspace) != edge.frontmostProcess) {
      return false;
    }
    return buttonInteractionSnapshot(edge.button, edge.profileID).hasSameBinding(edge.snapshot);
  };
  auto beginHold = [this, alive = lifetime_.watch()](const ConfiguredButtonAction& configured) {
    return alive && beginConfiguredHold(configured);
  };
  auto endHold = [this, alive = lifetime_.watch()](const std::string& reason) {
    if (alive) {
      endConfiguredHold(reason);
    }
  };
  controller->handle(
      phase, button, [&adjusted] { return adjusted; }, std::move(valid), std::move(perform),
      std::move(beginHold), std::move(endHold));
}

bool BridgeAppModel::beginConfiguredHold(const ConfiguredButtonAction& configured) {
  // The key's flags come from the shortcut's normal form, so an arrow key never carries Fn.
  const std::optional<HoldableKey> key = configured.holdableKey();
  if (!key || !dependencies_.platform.accessibility.isProcessTrusted()) {
    return false;
  }
  return dependencies_.keyboard.holdExecution().begin(
      KeyboardHoldExecution::Target{.keyCode = key->keyCode, .flags = key->flags});
}

void BridgeAppModel::endConfiguredHold(std::string_view reason) {
  dependencies_.keyboard.holdExecution().release(reason);
}

bool BridgeAppModel::performExternalConfiguredAction(const ConfiguredButtonAction& configured) {
  if (configured.action == ButtonAction::combinationAction) {
    presentButtonActionFailureNotice();
    return false;
  }
  const std::optional<CustomApplicationProfile> profile =
      settings().customApplicationProfile(configured.applicationProfileID);

  bool focusCustomApplication = true;
  if (configured.action == ButtonAction::openCustomApplication) {
    if (!profile || !dependencies_.customApplicationURLResolver(profile->bundleIdentifier)) {
      lumaro::writeLog(
          "BUTTON ACTION action=openCustomApplication phase=failed result=unavailable "
          "reason=profile_or_application_missing");
      presentButtonActionFailureNotice();
      return false;
    }
    // An application brought from another computer whose recorded input target must be
    // recorded again here: opened, but not focused by that target.
    const std::vector<std::string> pending = settings().portableTransferPendingApplications();
    const bool verificationPending =
        profile->focusStrategy == CustomApplicationFocusStrategy::recordedAccessibility &&
        std::ranges::find(pending, profile->id.uuidString()) != pending.end();
    if (verificationPending) {
      focusCustomApplication = false;
      lumaro::writeLog(
          "BUTTON ACTION action=openCustomApplication phase=requested result=dispatched "
          "focus=skipped reason=verification_pending");
    }
  }

  std::optional<std::uint64_t> targetSwitch;
  if (settings().voiceFnTapModeEnabled.get()) {
    if (auto intent =
            VoiceInputDestinationIntent::resolve(configured, profile ? &*profile : nullptr)) {
      targetSwitch = voiceInputDestinationCoordinator().beginTargetSwitch(std::move(*intent));
    }
  }

  const bool performed = externalActionSender_(configured.action, configured.shortcut, profile,
                                               focusCustomApplication);
  if (!performed) {
    presentButtonActionFailureNotice();
    if (targetSwitch) {
      // Only while the pending switch is still this action's own; a newer one is left alone.
      voiceInputDestinationCoordinator().failTargetSwitch(*targetSwitch);
    }
  }
  return performed;
}

bool BridgeAppModel::performButtonProfileBoundAction(const std::optional<lumaro::Uuid>&,
                                                     RemoteButton button, ButtonTrigger trigger,
                                                     std::string_view source) {
  lumaro::writeLog(
      "BUTTON PROFILE button=" + std::string(lumaro::toRaw(button)) +
      " trigger=" + std::string(lumaro::toRaw(trigger)) +
      " binding=missing result=unhandled source=" + std::string(profileBoundSourceKind(source)));
  return false;
}

}  // namespace kestrune
