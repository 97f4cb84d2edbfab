#include "Kestrune/settings_window/views/ChromecastMappingPage.h"

#include <QBoxLayout>

#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/settings_window/ports/MappingPagePorts.h"
#include "Kestrune/settings_window/views/ChromecastMappingCanvas.h"
#include "Kestrune/settings_window/views/HardwareMappingPagePresenter.h"
#include "Kestrune/settings_window/views/K4T4THCIControls.h"
#include "ViewKit/Layout.h"

namespace kestrune {

using lumaro::viewkit::Stack;

ChromecastMappingContent::ChromecastMappingContent(MappingPagePorts& ports,
                                                   const TextLookup& preferredLanguageTexts,
                                                   QWidget* parent)
    : QWidget(parent), ports_(ports), source_(ports.chromecast) {
  setObjectName("chromecastMappingContent");
  const LocalizationStore& texts = ports.texts;
  canvas_ = new ChromecastMappingCanvas([&texts] { return texts.resourceBundle(); },
                                        preferredLanguageTexts, source_,
                                        chromecastMappingCanvasInputs(ports), this);
  requests_ = followChromecastCanvasRequests(ports.requests, *canvas_);
  Stack::vertical(this, HardwareMappingPageMetrics::contentSpacing, Qt::Alignment()).add(canvas_);
  refreshHCIControls();
}

namespace {

// The channel and the stored switch, as the HCI panel reads and drives them through the mapping
// page's ports.
class PortsHCIChannel final : public K4T4THCIControlsChannel {
 public:
  explicit PortsHCIChannel(MappingPagePorts& ports) : ports_(ports) {}

  K4T4THCIControlsInputs read() const override {
    const ChromecastMappingSource& source = ports_.chromecast;
    return {.candidate = source.hasK4HCICandidate(),
            .enabled = source.isChromecastHCIButtonsEnabled(),
            .canUse = source.canUseK4HCI(),
            .requested = source.isK4HCIRequested(),
            .status = source.k4HCIStatus()};
  }
  void setEnabled(bool enabled) override { ports_.requests.setK4HCIEnabled(enabled); }
  void authorize() override { ports_.requests.authorizeK4HCI(); }

 private:
  MappingPagePorts& ports_;
};

}  // namespace

K4T4THCIControlsInputs ChromecastMappingContent::readHCIControls() const {
  return PortsHCIChannel(ports_).read();
}

void ChromecastMappingContent::refreshHCIControls() {
  const K4T4THCIControlsInputs inputs = readHCIControls();
  if (shownHCIControls_ == inputs) {
    return;
  }
  shownHCIControls_ = inputs;
  delete hciControls_;
  hciControls_ =
      makeK4T4THCIControls(std::make_unique<PortsHCIChannel>(ports_), ports_.texts, this);
  if (hciControls_ != nullptr) {
    static_cast<QBoxLayout*>(layout())->insertWidget(0, hciControls_);
  }
}

void ChromecastMappingContent::refresh() {
  refreshHCIControls();
  canvas_->setInputs(chromecastMappingCanvasInputs(ports_));
}

namespace {

class ChromecastMappingPageCanvas final : public HardwareMappingCanvas {
 public:
  ChromecastMappingPageCanvas(MappingPagePorts& ports, const TextLookup& preferredLanguageTexts)
      : ports_(ports), preferredLanguageTexts_(preferredLanguageTexts) {}

  QWidget* make() override { return new ChromecastMappingContent(ports_, preferredLanguageTexts_); }
  void refresh(QWidget* canvas) override {
    static_cast<ChromecastMappingContent*>(canvas)->refresh();
  }

 private:
  MappingPagePorts& ports_;
  const TextLookup& preferredLanguageTexts_;
};

}  // namespace

std::unique_ptr<HardwareMappingCanvas> chromecastMappingPageCanvas(
    MappingPagePorts& ports, const TextLookup& preferredLanguageTexts) {
  return std::make_unique<ChromecastMappingPageCanvas>(ports, preferredLanguageTexts);
}

}  // namespace kestrune
