#pragma once

// The records the applications page's ports carry besides the settings' own: a base binding of
// the selected remote that opens a profile, and the context that names a profile's shortcut
// editor in a recording's feedback. Plain values; any thread.

#include <string>

#include "Foundation/Uuid.h"
#include "Kestrune/remote_buttons/ButtonAction.h"
#include "Kestrune/remote_buttons/RemoteButton.h"

namespace kestrune {

// One base binding of the selected remote that opens a profile.
struct ApplicationBindingRef {
  RemoteButton button;
  ButtonTrigger trigger;

  // "base-", the button's raw value, "-" and the trigger's ("base-ok-singleClick").
  std::string id() const;

  friend bool operator==(const ApplicationBindingRef&, const ApplicationBindingRef&) = default;
};

// "application-" and the profile's id in upper case: the context of its editor's feedback.
std::string applicationShortcutContextID(const lumaro::Uuid& profileID);

}  // namespace kestrune
