#pragma once

// The Chromecast remote's HCI button panel: the switch of the channel, its status, the button
// that starts its authorization and the help, on the statistics page's card with a tighter
// inset. It takes what it shows as plain inputs and reports through two callbacks: the switch
// writes nothing itself, and the authorize button reads the inputs again at the click and acts
// only while they still allow it. What it shows is K4T4THCIControlsPresenter's. Main thread
// only.

#include <functional>

#include "Kestrune/settings_window/views/K4T4THCIControlsPresenter.h"

class QWidget;

namespace kestrune {

class TextLookup;

struct K4T4THCIControlsActions {
  // The inputs as they are now.
  std::function<K4T4THCIControlsInputs()> read;
  // The switch's new value.
  std::function<void(bool)> setEnabled;
  // Starts the channel's authorization.
  std::function<void()> authorize;
};

// The panel built from the inputs read now; none when the build carries no channel candidate.
// The switch is "chromecast.hci.toggle", the button "chromecast.hci.authorize" (object names
// and accessibility identifiers alike).
QWidget* makeK4T4THCIControls(const K4T4THCIControlsActions& actions, const TextLookup& texts,
                              QWidget* parent);

}  // namespace kestrune
