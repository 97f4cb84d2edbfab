#include "Kestrune/hid_monitor/HIDAppSwitcherState.h"

#include "Kestrune/diagnostics/LogLineFormat.h"

namespace kestrune {

void AppSwitcherDiagnosticPolicy::recordRepeat(std::string_view button) {
  ++repeatCount;
  auto found = repeatCounts.find(button);
  if (found == repeatCounts.end()) {
    repeatCounts.emplace(std::string(button), 1);
  } else {
    ++found->second;
  }
}

bool AppSwitcherDiagnosticPolicy::recordStatePoll(const std::string& signature) {
  ++statePollCount;
  if (stateLineCount >= kMaxStateLines || lastStateSignature == signature) {
    return false;
  }
  lastStateSignature = signature;
  ++stateLineCount;
  return true;
}

std::string AppSwitcherDiagnosticPolicy::repeatBreakdown() const {
  if (repeatCounts.empty()) {
    return "none";
  }
  std::string text;
  for (const auto& [button, count] : repeatCounts) {
    if (!text.empty()) {
      text += ',';
    }
    text += button + ':' + std::to_string(count);
  }
  return text;
}

namespace app_switcher_text {

std::string bundleField(const std::optional<std::string>& bundleIdentifier,
                        std::string_view placeholder) {
  if (!bundleIdentifier) {
    return std::string(placeholder);
  }
  return logtext::stableToken(*bundleIdentifier);
}

std::string selectionFields(const std::optional<AppSwitcherSelection>& selection,
                            std::string_view placeholder) {
  if (!selection) {
    return "bundle_id=" + std::string(placeholder) + " pid=-1";
  }
  return "bundle_id=" + bundleField(selection->bundleIdentifier, placeholder) +
         " pid=" + std::to_string(selection->processIdentifier);
}

std::string hudText(const AppSwitcherHudState& state) {
  if (const auto* visible = std::get_if<AppSwitcherHudVisible>(&state)) {
    return "visible:" + bundleField(visible->selectedBundleIdentifier, "");
  }
  return std::holds_alternative<AppSwitcherHudAbsent>(state) ? "absent" : "unreadable";
}

void cancelTask(std::optional<HIDRemoteScheduledTask>& slot) {
  if (slot) {
    slot->cancel();
    slot.reset();
  }
}

}  // namespace app_switcher_text

}  // namespace kestrune
