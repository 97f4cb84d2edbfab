#pragma once

// What the Chromecast remote's mapping page shows in its canvas slot, over the mapping page's
// ports: the HCI button panel, only while the build carries the channel, above the Chromecast
// canvas. The panel is made anew whenever what it reads (the stored switch, the channel's status,
// whether it can be used and whether its start is requested) differs from what it shows; the canvas
// reads the ports' Chromecast source, its requests carried to theirs, and takes its inputs again
// at each refresh. Main thread only.

#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

#include "Foundation/Signal.h"
#include "Kestrune/settings_window/views/ChromecastMappingCanvasPresenter.h"
#include "Kestrune/settings_window/views/HardwareMappingPage.h"
#include "Kestrune/settings_window/views/K4T4THCIControlsPresenter.h"
#include "Kestrune/settings_window/views/RemotePhotos.h"

namespace kestrune {

class ChromecastMappingCanvas;
class TextLookup;
struct MappingPagePorts;

class ChromecastMappingContent final : public QWidget {
 public:
  // The ports and the texts outlive the content; the texts name the photo for accessibility.
  ChromecastMappingContent(MappingPagePorts& ports, const TextLookup& preferredLanguageTexts,
                           QWidget* parent = nullptr);

  void refresh();

  // None while the panel is not shown.
  QWidget* hciControls() const { return hciControls_; }
  ChromecastMappingCanvas* canvas() const { return canvas_; }

 private:
  K4T4THCIControlsInputs readHCIControls() const;
  void refreshHCIControls();

  MappingPagePorts& ports_;
  const SettingsChromecastCanvasSource source_;
  QWidget* hciControls_ = nullptr;
  std::optional<K4T4THCIControlsInputs> shownHCIControls_;
  ChromecastMappingCanvas* canvas_;
  std::vector<lumaro::Subscription> requests_;
};

// The hardware mapping page's canvas for the Chromecast remote: a ChromecastMappingContent.
std::unique_ptr<HardwareMappingCanvas> chromecastMappingPageCanvas(
    MappingPagePorts& ports, const TextLookup& preferredLanguageTexts);

}  // namespace kestrune
