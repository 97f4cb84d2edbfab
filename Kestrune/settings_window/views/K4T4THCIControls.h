#pragma once

// The Chromecast remote's HCI button panel: the switch of the channel, its status, the button
// that starts its authorization and the help, on the statistics page's card with a tighter
// inset. It reads what it shows through one channel and asks the channel to act: the switch
// writes nothing itself, and the authorize button reads the inputs again at the click and acts
// only while they still allow it. What it shows is K4T4THCIControlsPresenter's. Main thread
// only.

#include <memory>

#include "Kestrune/settings_window/views/K4T4THCIControlsPresenter.h"

class QWidget;

namespace kestrune {

class TextLookup;

// The HCI channel as the panel reads and drives it; main thread.
class K4T4THCIControlsChannel {
 public:
  virtual ~K4T4THCIControlsChannel() = default;

  // The inputs as they are now.
  virtual K4T4THCIControlsInputs read() const = 0;
  // The switch's new value.
  virtual void setEnabled(bool enabled) = 0;
  // Starts the channel's authorization.
  virtual void authorize() = 0;
};

// The panel built from the inputs read now, owning the channel; none when the build carries no
// channel candidate. The switch is "chromecast.hci.toggle", the button
// "chromecast.hci.authorize" (object names and accessibility identifiers alike).
QWidget* makeK4T4THCIControls(std::unique_ptr<K4T4THCIControlsChannel> channel,
                              const TextLookup& texts, QWidget* parent);

}  // namespace kestrune
