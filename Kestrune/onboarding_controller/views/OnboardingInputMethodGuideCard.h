#pragma once

// The chosen voice tool's input-method guide, which the right-hand pane shows on the voice-tool
// step: a card with the guide's header, the input-source status row of the two input methods,
// one tile per step and, under them, the detail of the step last opened (a screenshot, an
// instruction, or the panel that asks to free the Fn key). A tile's click shows its step and
// marks it done. The card shows the guide's progress it is given; building it reads nothing of
// the system. Main thread only.

#include <QWidget>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Kestrune/onboarding/OnboardingInputSourceSwitcher.h"
#include "Kestrune/onboarding/OnboardingVocabulary.h"
#include "Kestrune/onboarding_controller/OnboardingPagePorts.h"
#include "ViewKit/Color.h"

namespace lumaro::viewkit {
class Surface;
}

namespace kestrune {

class LocalizationStore;
class OnboardingPageBuilder;

// The card of `tool`'s guide at `progress`, "guide.card".
QWidget* inputMethodGuide(const OnboardingPageBuilder& page, OnboardingVoiceTool tool,
                          const OnboardingGuideProgress& progress, QWidget* parent);

// The detail of an instruction step: the symbol beside the key's text, "guide.instruction".
QWidget* onboardingGuideInstruction(const OnboardingPageBuilder& page, std::string_view systemImage,
                                    std::string_view detailKey, QWidget* parent);

// The detail of the step that frees the Fn key, "guide.systemFunctionKey": the system's
// screenshot over the Fn key's state, with the keyboard-settings button while it is not free.
QWidget* systemFunctionKeyInstruction(const OnboardingPageBuilder& page,
                                      const OnboardingGuideProgress& progress, QWidget* parent);

// The status row of an input method, "guide.inputSource": whether the tool's input method is
// current, and the button that makes it so.
QWidget* inputSourceSwitchStatus(const OnboardingPageBuilder& page, OnboardingVoiceTool tool,
                                 OnboardingInputSourceSwitchResult result, QWidget* parent);

// The row's sentence for `result`: its text filled with the tool's title, in the store's locale.
std::string inputSourceSwitchStatusText(const LocalizationStore& store, OnboardingVoiceTool tool,
                                        OnboardingInputSourceSwitchResult result);

// ---- Shared with the voice-tool page ----

// A rounded rectangle with continuous corners, filled and, with a border, outlined by one point.
lumaro::viewkit::Surface* onboardingRoundedSurface(
    QWidget* parent, double radius, lumaro::viewkit::ColorSpec fill,
    std::optional<lumaro::viewkit::ColorSpec> border = std::nullopt);

// Lays the cells out in `host` in two flexible columns 8 apart, rows 8 apart, each cell at the
// top of its row; returns `host`.
QWidget* onboardingTwoColumnGrid(const std::vector<QWidget*>& cells, QWidget* host);

}  // namespace kestrune
