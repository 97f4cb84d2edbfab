// Turning a button edge of any remote into its configured action: the binding a press captures,
// the recognition of single, double and long presses with hold modes and repeat for the sources
// whose edges the coordinator recognises itself, the held key of a hold-down mode, and the
// external action carried out through the action sender with the custom-application checks, the
// voice destination's target switch and the failure notice, whose texts follow the system's
// preferred languages like every in-app notice's. Also the handlers every Xiaomi HID monitor
// calls for the same work.

#include "Kestrune/model/button_road/ButtonRoad.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Foundation/EnumTable.h"
#include "Foundation/Log.h"
#include "Foundation/dispatch/MainQueue.h"
#include "Kestrune/hid_monitor/HIDRemoteMonitor.h"
#include "Kestrune/hid_monitor/HIDRemoteMonitorServices.h"
#include "Kestrune/keyboard_output/KeyboardContext.h"
#include "Kestrune/keyboard_output/KeyboardHoldExecution.h"
#include "Kestrune/localization/TextLookup.h"
#include "Kestrune/model/button_road/ButtonRoadPort.h"
#include "Kestrune/notices/Notice.h"
#include "Kestrune/notices/NoticeCenter.h"
#include "Kestrune/remote_buttons/CustomApplicationProfile.h"
#include "Kestrune/remote_buttons/RemoteButtonInteractionController.h"
#include "Kestrune/remote_buttons/RemoteButtonInteractionSnapshot.h"
#include "Kestrune/settings/InteractionSettingsStore.h"
#include "Kestrune/settings/MacroFeatureIntegration.h"
#include "Kestrune/settings/ProfileBindingStore.h"
#include "Kestrune/settings/VoiceAudioSettingsStore.h"
#include "Platform/accessibility/Accessibility.h"
#include "Platform/crypto/RandomSource.h"
#include "Platform/workspace/Workspace.h"

namespace kestrune {
namespace {

constexpr double kButtonActionFailureNoticeSeconds = 4.0;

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

// The button road's side of every Xiaomi HID monitor, which it owns, and the hold ending of its
// configured interactions. The road ends the monitors and the controllers first as it goes, so
// their last calls (the held keys they end) find it whole.
class ButtonRoad::HIDActionHandlers final : public HIDMonitorActionHandlers {
 public:
  explicit HIDActionHandlers(ButtonRoad& road) : road_(road) {}

  bool performAction(RemoteButton, ButtonTrigger,
                     const ConfiguredButtonAction& configured) override {
    return road_.performExternalConfiguredAction(configured);
  }
  bool beginHold(const ConfiguredButtonAction& configured) override {
    return road_.beginConfiguredHold(configured);
  }
  void endHold(std::string_view reason) override { road_.endConfiguredHold(reason); }
  std::optional<HoldTargetActions> holdTargets(const ProfileID& profileID,
                                               RemoteButton button) const override {
    return HoldTargetActions{
        .single = road_.resolvedConfiguredAction(button, ButtonTrigger::singleClick, profileID),
        .longPress = road_.resolvedConfiguredAction(button, ButtonTrigger::longPress, profileID),
    };
  }
  bool performOverrideAction(const ProfileID& profileID, RemoteButton button,
                             ButtonTrigger trigger) override {
    const std::string source = "hid:" + (profileID ? profileID->uuidString() : "unassigned");
    return road_.performButtonProfileBoundAction(profileID, button, trigger, source);
  }
  // No button profile binds anything in this system.
  bool hasOverrideBinding(const ProfileID&, RemoteButton, ButtonTrigger) const override {
    return false;
  }

 private:
  ButtonRoad& road_;
};

HIDMonitorActionHandlers& ButtonRoad::hidMonitorActionHandlers() {
  auto& handlers = hidActionHandlers_;
  if (!handlers) {
    handlers = std::make_unique<HIDActionHandlers>(*this);
  }
  return *handlers;
}

ConfiguredButtonAction ButtonRoad::resolvedConfiguredAction(
    RemoteButton button, ButtonTrigger trigger,
    const std::optional<lumaro::Uuid>& profileID) const {
  std::optional<ConfiguredButtonAction> resolved =
      settings_.profiles().configuredActionOverride(profileID, button, trigger);
  if (!resolved) {
    resolved = settings_.profiles().configuredBaseAction(button, trigger, profileID);
  }
  return resolved->normalizedForExecution();
}

RemoteButtonInteractionSnapshot ButtonRoad::buttonInteractionSnapshot(
    RemoteButton button, const std::optional<lumaro::Uuid>& profileID) const {
  RemoteButtonInteractionSnapshot snapshot = settings_.interaction().interactionSnapshot(
      button, profileID, [](ButtonTrigger) { return false; });
  snapshot.holdableSingle = resolvedConfiguredAction(button, ButtonTrigger::singleClick, profileID);
  snapshot.holdableLong = resolvedConfiguredAction(button, ButtonTrigger::longPress, profileID);
  if (snapshot.mode && isHoldDown(*snapshot.mode) && !snapshot.blockers(*snapshot.mode).empty()) {
    snapshot.mode = RemoteButtonHoldMode::once;
  }
  return snapshot;
}

void ButtonRoad::handleConfiguredButtonInteraction(RemoteButtonPhase phase, RemoteButton button,
                                                   const std::optional<lumaro::Uuid>& profileID,
                                                   const std::string& source,
                                                   ConfiguredActionPerformer perform) {
  // Kept here as well: the action the edge performs may cancel this source, which drops the
  // controller from the table while it still runs the edge.
  std::shared_ptr<RemoteButtonInteractionController> controller =
      configuredButtonInteractions_[source];
  if (!controller) {
    controller = std::make_shared<RemoteButtonInteractionController>(
        mainQueue_, [&random = random_] { return lumaro::platform::randomUuid(random); });
    configuredButtonInteractions_[source] = controller;
  }
  if (profileID) {
    configuredButtonInteractionOwners_[source] = *profileID;
  } else {
    configuredButtonInteractionOwners_.erase(source);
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
    if (!settings_.profiles().interactionModeOverride(profileID, button)) {
      adjusted.mode = RemoteButtonHoldMode::once;
    }
  }

  const auto& workspace = platform_.workspace;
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

  // The controllers are the road's own and go first as it goes: these go with them. A held key
  // is let go through the monitors' handlers.
  auto valid = [this, edge = std::move(edge)] {
    if (edge.needsAccessibility && !platform_.accessibility.isProcessTrusted()) {
      return false;
    }
    if (macroFeature_.isEditorActive.get()) {
      return false;
    }
    if (frontmostProcess(platform_.workspace) != edge.frontmostProcess) {
      return false;
    }
    return buttonInteractionSnapshot(edge.button, edge.profileID).hasSameBinding(edge.snapshot);
  };
  auto beginHold = [this](const ConfiguredButtonAction& configured) {
    return beginConfiguredHold(configured);
  };
  auto endHold = [&handlers = hidMonitorActionHandlers()](const std::string& reason) {
    handlers.endHold(reason);
  };
  // A press that starts an interaction takes the adjusted snapshot itself, not a copy.
  controller->handle(
      phase, button, [&adjusted] { return std::move(adjusted); }, std::move(valid),
      std::move(perform), std::move(beginHold), std::move(endHold));
}

bool ButtonRoad::beginConfiguredHold(const ConfiguredButtonAction& configured) {
  // The key's flags come from the shortcut's normal form, so an arrow key never carries Fn.
  const std::optional<HoldableKey> key = configured.holdableKey();
  if (!key || !platform_.accessibility.isProcessTrusted()) {
    return false;
  }
  return keyboard_.holdExecution().begin(
      KeyboardHoldExecution::Target{.keyCode = key->keyCode, .flags = key->flags});
}

void ButtonRoad::endConfiguredHold(std::string_view reason) {
  keyboard_.holdExecution().release(reason);
}

bool ButtonRoad::performExternalConfiguredAction(const ConfiguredButtonAction& configured) {
  if (configured.action == ButtonAction::combinationAction) {
    presentButtonActionFailureNotice();
    return false;
  }
  const std::optional<CustomApplicationProfile> profile =
      settings_.profiles().customApplicationProfile(configured.applicationProfileID);

  bool focusCustomApplication = true;
  if (configured.action == ButtonAction::openCustomApplication) {
    if (!profile || !customApplicationURLResolver_(profile->bundleIdentifier)) {
      lumaro::writeLog(
          "BUTTON ACTION action=openCustomApplication phase=failed result=unavailable "
          "reason=profile_or_application_missing");
      presentButtonActionFailureNotice();
      return false;
    }
    // An application brought from another computer whose recorded input target must be
    // recorded again here: opened, but not focused by that target.
    const std::vector<std::string> pending =
        settings_.profiles().portableTransferPendingApplications();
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
  if (settings_.voiceAudio().voiceFnTapModeEnabled.get()) {
    targetSwitch = port_.beginVoiceTargetSwitch(configured, profile);
  }

  const bool performed = externalActionSender_(configured.action, configured.shortcut, profile,
                                               focusCustomApplication);
  if (!performed) {
    presentButtonActionFailureNotice();
    if (targetSwitch) {
      // Only while the pending switch is still this action's own; a newer one is left alone.
      port_.failVoiceTargetSwitch(*targetSwitch);
    }
  }
  return performed;
}

bool ButtonRoad::performButtonProfileBoundAction(const std::optional<lumaro::Uuid>&,
                                                 RemoteButton button, ButtonTrigger trigger,
                                                 std::string_view source) {
  lumaro::writeLog(
      "BUTTON PROFILE button=" + std::string(lumaro::toRaw(button)) +
      " trigger=" + std::string(lumaro::toRaw(trigger)) +
      " binding=missing result=unhandled source=" + std::string(profileBoundSourceKind(source)));
  return false;
}

void ButtonRoad::presentButtonActionFailureNotice() {
  // Shown on a later turn of the main queue: the caller never waits for the notice, and a
  // notice centre observer never runs inside a button callback.
  queued_.post([this] {
    const TextLookup& texts = preferredLanguageTexts_;
    Notice notice;
    notice.id = lumaro::platform::randomUuid(random_);
    notice.tier = NoticeTier::warning;
    notice.title = texts.text("button_mapping.action_failed.title");
    notice.text = texts.text("button_mapping.action_failed.detail");
    notice.dismissal = Notice::Automatic{kButtonActionFailureNoticeSeconds};
    notice.position = NoticePosition::bottom;
    // No seen-once key: shown every time an action fails.
    notice.dismissible = true;
    notices_.show(std::move(notice));
  });
}

}  // namespace kestrune
