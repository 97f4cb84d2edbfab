// The coordinator's own action dispatcher: every external action of every remote goes to the
// keyboard and action output the application built.

#include <optional>

#include "Kestrune/keyboard_output/KeyboardInjector.h"
#include "Kestrune/model/BridgeAppModel.h"

namespace kestrune {

bool BridgeAppModel::dispatchExternalAction(
    ButtonAction action, const std::optional<CustomKeyboardShortcut>& shortcut,
    const std::optional<CustomApplicationProfile>& applicationProfile,
    bool focusCustomApplication) {
  return dependencies_.keyboardInjector.send(action, shortcut, applicationProfile,
                                             focusCustomApplication);
}

}  // namespace kestrune
