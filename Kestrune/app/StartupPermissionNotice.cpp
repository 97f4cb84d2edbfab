#include "Kestrune/app/StartupPermissionNotice.h"

#include <algorithm>

namespace kestrune {

namespace {

using Issue = StartupPermissionNoticePlan::Issue;

std::string_view issueLineKey(Issue issue) {
  switch (issue) {
    case Issue::inputMonitoring:
      return "startup.permission_notice.input_monitoring";
    case Issue::accessibility:
      return "startup.permission_notice.accessibility";
    case Issue::bluetooth:
      return "startup.permission_notice.bluetooth";
    case Issue::compatibilitySetup:
      return "startup.permission_notice.compatibility_setup";
  }
  return {};
}

bool listsIssue(const std::vector<Issue>& issues, Issue issue) {
  return std::find(issues.begin(), issues.end(), issue) != issues.end();
}

}  // namespace

bool StartupPermissionNoticePlan::isSetupOnly() const {
  return std::all_of(issues.begin(), issues.end(),
                     [](Issue issue) { return issue == Issue::compatibilitySetup; });
}

lumaro::platform::AlertContent StartupPermissionNoticePlan::makeAlert(
    const std::function<std::string(std::string_view)>& localize) const {
  const bool setupOnly = isSetupOnly();
  std::string informative;
  for (const Issue issue : issues) {
    if (!informative.empty()) {
      informative += "\n\n";
    }
    informative += localize(issueLineKey(issue));
  }
  informative += "\n\n" + localize(setupOnly ? "startup.permission_notice.setup_next_steps"
                                             : "startup.permission_notice.next_steps");
  lumaro::platform::AlertContent alert;
  alert.messageText = localize(setupOnly ? "startup.permission_notice.setup_title"
                                         : "startup.permission_notice.title");
  alert.informativeText = std::move(informative);
  alert.buttons = {localize(setupOnly ? "startup.permission_notice.setup_action"
                                      : "startup.permission_notice.authorize_action"),
                   localize("startup.permission_notice.later_action")};
  if (!setupOnly && listsIssue(issues, Issue::compatibilitySetup)) {
    alert.buttons.push_back(localize("startup.permission_notice.setup_action"));
  }
  return alert;
}

bool startupSoftwareVoiceRequired(const StartupPermissionInputs& inputs) {
  using State = lumaro_mac_remote_core::WebRemoteSessionState;
  const auto& web = inputs.webRemoteState;
  return inputs.chromecastEnabled || inputs.isPhoneRemoteConnectionEnabled ||
         web.is<State::WaitingForPhone>() || web.is<State::AwaitingApproval>() ||
         web.is<State::Connected>() || web.is<State::Connecting>();
}

bool startupBluetoothPermissionRequired(const StartupPermissionInputs& inputs) {
  return inputs.chromecastEnabled || inputs.siriRemoteEnabled ||
         inputs.onboardingControlSource == OnboardingControlSource::xiaomiRemote ||
         inputs.onboardingControlSource == OnboardingControlSource::appleCompanion ||
         std::any_of(inputs.storedRemoteModels.begin(), inputs.storedRemoteModels.end(),
                     [](XiaomiRemoteModel model) {
                       return !isAppleSiriRemote(model) &&
                              model != XiaomiRemoteModel::chromecastVoiceRemote;
                     });
}

std::optional<StartupPermissionNoticePlan> startupPermissionNoticePlan(
    const StartupPermissionInputs& inputs, const PermissionStatusProbe::Snapshot& snapshot) {
  if (inputs.onboardingCompletedVersion <= 0) {
    return std::nullopt;
  }
  StartupPermissionNoticePlan plan;
  if (inputs.customMappingEnabled && !snapshot.inputMonitoring) {
    plan.issues.push_back(Issue::inputMonitoring);
  }
  const bool accessibilityNeeded = inputs.customMappingEnabled || inputs.voiceFnTapModeEnabled ||
                                   inputs.voiceKeyMode != VoiceKeyMode::function ||
                                   startupSoftwareVoiceRequired(inputs);
  if (accessibilityNeeded && !snapshot.accessibility) {
    plan.issues.push_back(Issue::accessibility);
  }
  if (snapshot.bluetooth != lumaro::platform::BluetoothAuthorization::allowedAlways &&
      startupBluetoothPermissionRequired(inputs)) {
    plan.issues.push_back(Issue::bluetooth);
  }
  const bool hciButtonChannelWanted =
      inputs.chromecastEnabled && inputs.customMappingEnabled && inputs.chromecastHCIButtonsEnabled;
  if (hciButtonChannelWanted && !(inputs.hasK4HCICandidate && inputs.helperInstalled)) {
    plan.issues.push_back(Issue::compatibilitySetup);
  }
  if (plan.issues.empty()) {
    return std::nullopt;
  }
  return plan;
}

StartupPermissionResponse startupPermissionResponse(const StartupPermissionNoticePlan& plan,
                                                    std::optional<std::size_t> button) {
  if (button == 0u) {
    const auto first = std::find_if(plan.issues.begin(), plan.issues.end(),
                                    [](Issue issue) { return issue != Issue::compatibilitySetup; });
    if (first != plan.issues.end()) {
      return {.authorize = *first};
    }
    return {.opensSetupGuide = true};
  }
  if (button == 2u) {
    return {.opensSetupGuide = listsIssue(plan.issues, Issue::compatibilitySetup)};
  }
  return {};
}

}  // namespace kestrune
