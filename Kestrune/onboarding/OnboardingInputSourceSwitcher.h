#pragma once

// Which keyboard input source is current, and making a voice tool's input method current. Two
// voice tools are input methods (Doubao's and WeChat's); they take dictation only while their
// own input source is the current one. The voice session switches to them through
// prepareForVoiceSession, which never enables a source; the onboarding guide's explicit action
// uses selectIfNeeded, which may. Nothing is stored: every call asks the system afresh, and
// failures are results, never logged. Main queue only.

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "Foundation/EnumTable.h"
#include "Kestrune/onboarding/OnboardingVocabulary.h"
#include "Platform/input_sources/InputSources.h"

namespace kestrune {

enum class OnboardingInputSourceSwitchResult {
  // The tool is not an input method.
  notApplicable,
  // The tool's input method is the current keyboard input source.
  selected,
  // Installed but not current; only the onboarding's status refresh says so.
  notSelected,
  // No input source with the tool's identifier was found.
  unavailable,
  // The system refused to enable or select the source.
  failed,
};

// The input source identifier of a tool that is an input method; none for every other tool.
std::optional<std::string_view> inputSourceIdentifier(OnboardingVoiceTool tool);

class OnboardingInputSourceSwitcher final {
 public:
  // `inputSources` must outlive the switcher.
  explicit OnboardingInputSourceSwitcher(lumaro::platform::InputSources& inputSources)
      : inputSources_(&inputSources) {}

  // The first source in the system's order whose identifier equals `identifier` exactly, among
  // the enabled sources or all installed ones; null when none does or there is no list.
  std::unique_ptr<lumaro::platform::InputSource> inputSource(std::string_view identifier,
                                                             bool includeAllInstalled) const;
  // The identifier of the current keyboard input source; none when there is no current source
  // or it has no identifier.
  std::optional<std::string> currentInputSourceID() const;
  // Whether the tool's input method is the current source; false for tools that are not input
  // methods.
  bool isSelected(OnboardingVoiceTool tool) const;
  // Makes the tool's input method current, enabling it first when it is installed but disabled.
  OnboardingInputSourceSwitchResult selectIfNeeded(OnboardingVoiceTool tool) const;
  // Makes the tool's input method current when it is enabled; a disabled one is `unavailable`.
  OnboardingInputSourceSwitchResult prepareForVoiceSession(OnboardingVoiceTool tool) const;
  // Makes the enabled source with this identifier current (`unavailable` when there is none),
  // as the voice session does to put the user's source back.
  OnboardingInputSourceSwitchResult selectEnabledInputSource(std::string_view identifier) const;

 private:
  OnboardingInputSourceSwitchResult switchTo(OnboardingVoiceTool tool, bool enablingFirst) const;

  lumaro::platform::InputSources* inputSources_;
};

}  // namespace kestrune

template <>
struct lumaro::EnumTable<kestrune::OnboardingInputSourceSwitchResult> {
  using R = kestrune::OnboardingInputSourceSwitchResult;
  static constexpr std::array entries{
      std::pair{R::notApplicable, std::string_view("notApplicable")},
      std::pair{R::selected, std::string_view("selected")},
      std::pair{R::notSelected, std::string_view("not_selected")},
      std::pair{R::unavailable, std::string_view("unavailable")},
      std::pair{R::failed, std::string_view("failed")},
  };
};
