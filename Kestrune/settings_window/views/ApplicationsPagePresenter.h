#pragma once

// The decisions of the applications page, without Qt: where a profile's icon is read from, the
// second line of a list row, a binding row's title and the text that stands in for the remove
// button while buttons still open the profile. Pure functions; texts come from the store on the
// main queue, the workspace is asked afresh on every call.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "Kestrune/remote_buttons/CustomApplicationProfile.h"
#include "Platform/workspace/ApplicationBundle.h"

namespace lumaro::platform {
class Workspace;
}

namespace kestrune {

class LocalizationStore;
class TextLookup;
struct ApplicationBindingRef;

// Whether a file is at the path; std::filesystem::exists unless a test says otherwise.
using FileExistence = std::function<bool(const std::filesystem::path&)>;

// Where a profile's icon is read from: its stored path when not empty and a file is there, else
// where the workspace finds its bundle identifier, else its stored path as it stands.
std::filesystem::path applicationIconLocation(const CustomApplicationProfile& profile,
                                              const lumaro::platform::Workspace& workspace,
                                              const FileExistence& fileExists);
// The workspace's icon for that location; nothing is cached.
std::optional<lumaro::platform::ApplicationIcon> applicationIcon(
    const CustomApplicationProfile& profile, const lumaro::platform::Workspace& workspace,
    const FileExistence& fileExists);

// A list row's second line: the short focus label, then the scroll region's state.
std::string applicationCompactStatus(const CustomApplicationProfile& profile,
                                     const LocalizationStore& texts);

// A binding row's title: the button's name and the trigger's, joined by " · ".
std::string applicationBindingTitle(const ApplicationBindingRef& binding, const TextLookup& texts);

// What stands in for the remove button while that many bindings open the profile; none when no
// binding does, and the button is offered.
std::optional<std::string> applicationRemoveBlockedText(std::size_t bindingCount,
                                                        const LocalizationStore& texts);

// What the detail panel's focus card shows between its options and the test button.
struct ApplicationFocusCardPlaces {
  // The input-target learning editor, while the profile focuses the recorded input; the learn
  // hint under it while no input is recorded yet.
  bool inputTargetLearning = false;
  bool learnHint = false;
  // The shortcut editor with the back button, while the profile focuses with its shortcut;
  // otherwise the shortcut hint with the use button.
  bool shortcutEditor = false;
  friend bool operator==(const ApplicationFocusCardPlaces&,
                         const ApplicationFocusCardPlaces&) = default;
};
ApplicationFocusCardPlaces applicationFocusCardPlaces(const CustomApplicationProfile& profile);

// The removal confirmation's title, naming the profile.
std::string applicationRemoveConfirmTitle(const CustomApplicationProfile& profile,
                                          const LocalizationStore& texts);

}  // namespace kestrune
