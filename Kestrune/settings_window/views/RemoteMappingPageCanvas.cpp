#include "Kestrune/settings_window/views/RemoteMappingPageCanvas.h"

#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/remote_profiles/views/RemoteMappingCanvas.h"
#include "Kestrune/settings_window/ports/MappingPagePorts.h"
#include "Kestrune/settings_window/views/HardwareMappingPagePresenter.h"

namespace kestrune {

namespace {

class RemoteMappingPageCanvas final : public HardwareMappingCanvas {
 public:
  RemoteMappingPageCanvas(MappingPagePorts& ports, MappingRemoteImageResource& images)
      : ports_(ports), images_(images), source_(ports.page) {}

  QWidget* make() override {
    auto* canvas =
        new RemoteMappingCanvas(images_, ports_.texts, source_, mappingCanvasInputs(ports_));
    requests_ = followMappingCanvasRequests(ports_.requests, *canvas);
    return canvas;
  }
  void refresh(QWidget* canvas) override {
    static_cast<RemoteMappingCanvas*>(canvas)->setInputs(mappingCanvasInputs(ports_));
  }

 private:
  MappingPagePorts& ports_;
  MappingRemoteImageResource& images_;
  const SettingsMappingCanvasSource source_;
  // The requests of the canvas made last.
  std::vector<lumaro::Subscription> requests_;
};

}  // namespace

std::unique_ptr<HardwareMappingCanvas> remoteMappingPageCanvas(MappingPagePorts& ports,
                                                               MappingRemoteImageResource& images) {
  return std::make_unique<RemoteMappingPageCanvas>(ports, images);
}

}  // namespace kestrune
