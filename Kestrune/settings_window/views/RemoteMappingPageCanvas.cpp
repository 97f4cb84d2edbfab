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
      : view_(view), images_(images) {}

  QWidget* make() override {
    return new RemoteMappingCanvas(images_, view_.services().texts, mappingCanvasInputs(view_));
  }
  void refresh(QWidget* canvas) override {
    static_cast<RemoteMappingCanvas*>(canvas)->setInputs(mappingCanvasInputs(view_));
  }

 private:
  SettingsView& view_;
  MappingRemoteImageResource& images_;
};

}  // namespace

std::unique_ptr<HardwareMappingCanvas> remoteMappingPageCanvas(SettingsView& view,
                                                               MappingRemoteImageResource& images) {
  return std::make_unique<RemoteMappingPageCanvas>(view, images);
}

}  // namespace kestrune
