#include "Kestrune/settings_window/views/ChromecastMappingPage.h"

#include <QBoxLayout>

#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/settings/AppSettings.h"
#include "Kestrune/settings_window/SettingsChromecastCoordinator.h"
#include "Kestrune/settings_window/SettingsView.h"
#include "Kestrune/settings_window/views/ChromecastMappingCanvas.h"
#include "Kestrune/settings_window/views/HardwareMappingPagePresenter.h"
#include "Kestrune/settings_window/views/K4T4THCIControls.h"
#include "ViewKit/Layout.h"

namespace kestrune {

using lumaro::viewkit::Stack;

ChromecastMappingContent::ChromecastMappingContent(SettingsView& view,
                                                   const TextLookup& preferredLanguageTexts,
                                                   QWidget* parent)
    : QWidget(parent), view_(view), source_(view) {
  setObjectName("chromecastMappingContent");
  const LocalizationStore& texts = view.services().texts;
  canvas_ = new ChromecastMappingCanvas([&texts] { return texts.resourceBundle(); },
                                        preferredLanguageTexts, source_,
                                        chromecastMappingCanvasInputs(view), this);
  requests_ = followChromecastCanvasRequests(view, *canvas_);
  Stack::vertical(this, HardwareMappingPageMetrics::contentSpacing, Qt::Alignment()).add(canvas_);
  refreshHCIControls();
}

namespace {

// The window's coordinator and stored switch, as the HCI panel reads and drives them.
class WindowHCIChannel final : public K4T4THCIControlsChannel {
 public:
  explicit WindowHCIChannel(SettingsView& view) : view_(view) {}

  K4T4THCIControlsInputs read() const override {
    const SettingsChromecastCoordinator& coordinator = view_.services().coordinator.chromecast;
    return {.candidate = coordinator.hasK4HCICandidate(),
            .enabled = view_.services().settings.chromecastHCIButtonsEnabled.get(),
            .canUse = coordinator.canUseK4HCI(),
            .requested = coordinator.hciRequested(),
            .status = coordinator.k4HCIStatus().get()};
  }
  void setEnabled(bool enabled) override {
    view_.services().coordinator.chromecast.setK4HCIEnabled(enabled);
  }
  void authorize() override { view_.services().coordinator.chromecast.authorizeK4HCI(); }

 private:
  SettingsView& view_;
};

}  // namespace

K4T4THCIControlsInputs ChromecastMappingContent::readHCIControls() const {
  return WindowHCIChannel(view_).read();
}

void ChromecastMappingContent::refreshHCIControls() {
  const K4T4THCIControlsInputs inputs = readHCIControls();
  if (shownHCIControls_ == inputs) {
    return;
  }
  shownHCIControls_ = inputs;
  delete hciControls_;
  hciControls_ =
      makeK4T4THCIControls(std::make_unique<WindowHCIChannel>(view_), view_.services().texts, this);
  if (hciControls_ != nullptr) {
    static_cast<QBoxLayout*>(layout())->insertWidget(0, hciControls_);
  }
}

void ChromecastMappingContent::refresh() {
  refreshHCIControls();
  canvas_->setInputs(chromecastMappingCanvasInputs(view_));
}

namespace {

class ChromecastMappingPageCanvas final : public HardwareMappingCanvas {
 public:
  ChromecastMappingPageCanvas(SettingsView& view, const TextLookup& preferredLanguageTexts)
      : view_(view), preferredLanguageTexts_(preferredLanguageTexts) {}

  QWidget* make() override { return new ChromecastMappingContent(view_, preferredLanguageTexts_); }
  void refresh(QWidget* canvas) override {
    static_cast<ChromecastMappingContent*>(canvas)->refresh();
  }

 private:
  SettingsView& view_;
  const TextLookup& preferredLanguageTexts_;
};

}  // namespace

std::unique_ptr<HardwareMappingCanvas> chromecastMappingPageCanvas(
    SettingsView& view, const TextLookup& preferredLanguageTexts) {
  return std::make_unique<ChromecastMappingPageCanvas>(view, preferredLanguageTexts);
}

}  // namespace kestrune
