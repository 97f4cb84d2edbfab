#include "Kestrune/settings_window/views/RemoteMappingPageCanvas.h"

#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/remote_profiles/views/RemoteMappingCanvas.h"
#include "Kestrune/settings_window/SettingsView.h"
#include "Kestrune/settings_window/views/HardwareMappingPagePresenter.h"

namespace kestrune {

namespace {

class RemoteMappingPageCanvas final : public HardwareMappingCanvas {
 public:
  RemoteMappingPageCanvas(SettingsView& view, MappingRemoteImageResource& images)
      : view_(view), images_(images), source_(view) {}

  QWidget* make() override {
    auto* canvas = new RemoteMappingCanvas(images_, view_.services().texts, source_,
                                           mappingCanvasInputs(view_));
    requests_ = followMappingCanvasRequests(view_, *canvas);
    return canvas;
  }
  void refresh(QWidget* canvas) override {
    static_cast<RemoteMappingCanvas*>(canvas)->setInputs(mappingCanvasInputs(view_));
  }

 private:
  SettingsView& view_;
  MappingRemoteImageResource& images_;
  const SettingsMappingCanvasSource source_;
  // The requests of the canvas made last.
  std::vector<lumaro::Subscription> requests_;
};

}  // namespace

std::unique_ptr<HardwareMappingCanvas> remoteMappingPageCanvas(SettingsView& view,
                                                               MappingRemoteImageResource& images) {
  return std::make_unique<RemoteMappingPageCanvas>(view, images);
}

}  // namespace kestrune
