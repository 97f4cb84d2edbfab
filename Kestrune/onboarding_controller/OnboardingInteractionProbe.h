#pragma once

// The onboarding window's test seam, shared between the window and a test harness (or the
// screenshot renderer): the window's controls register their actions here, and while a probe is
// present the window records the addresses it would open and the voice tools it would launch
// instead of opening or launching them. Main queue only.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Kestrune/onboarding/OnboardingVocabulary.h"

namespace kestrune {

struct OnboardingInteractionProbe {
  // Every action button under its identifier ("back", "continue", ...); a toggle registers an
  // action that flips it.
  std::map<std::string, std::function<void()>> actions;
  // The value each toggle's registered action last set.
  std::map<std::string, bool> toggleValues;
  std::vector<std::string> openedURLs;
  std::vector<OnboardingVoiceTool> launchedVoiceTools;
  // Kept by the harness; the window writes nothing here.
  std::vector<std::string> invokedActions;
  // "<name>=<value>", with "-" for an absent value.
  std::vector<std::string> stateEvents;
  // Given by the harness; receives every recorded address.
  std::function<void(const std::string&)> openURL;

  void recordState(std::string_view name, const std::optional<std::string>& value);
  // A toggle built with `value`: stores it under `id`, and under the same identifier an action
  // that inverts the identifier's stored value (the registered one when none is stored), stores
  // the result and passes it to `set`. Registering an identifier again replaces both entries.
  void registerToggle(const std::string& id, bool value, std::function<void(bool)> set);
  // Appends the address, then hands it to `openURL`.
  void recordOpenedURL(const std::string& address);
};

}  // namespace kestrune
