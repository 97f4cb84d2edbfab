#include "Kestrune/keyboard_output/ComposerFocusAccess.h"

#include <utility>

#include "Kestrune/keyboard_output/ComposerFocusRequests.h"
#include "Kestrune/keyboard_output/KeyboardContext.h"
#include "Platform/accessibility/Accessibility.h"

namespace kestrune {

FrontmostComposerFocusAccess::FrontmostComposerFocusAccess(
    KeyboardContext& keyboard, ComposerFocusRequests& composerFocus,
    lumaro::platform::Accessibility& accessibility)
    : keyboard_(keyboard), composerFocus_(composerFocus), accessibility_(accessibility) {}

bool FrontmostComposerFocusAccess::isAccessibilityTrusted() {
  return accessibility_.isProcessTrusted();
}

bool FrontmostComposerFocusAccess::focusFrontmostComposer(
    std::function<void(bool focused)> completion) {
  auto& gate = keyboard_.frontmostFocusRequests();
  return composerFocus_.focusFrontmostComposer(gate, gate.nextRequestID(), {}, {},
                                               std::move(completion));
}

}  // namespace kestrune
