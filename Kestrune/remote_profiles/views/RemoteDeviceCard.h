#pragma once

// The fixed 232 × 72 card that stands for one remembered remote on the connection page: model
// and system names, the status line, the battery and up to two buttons. It shows its inputs
// and tells its owner of the clicks through its requests; it never reads the model. New inputs
// update the existing card, so its hover state and its status line's settling survive them. Main
// thread only.

#include <memory>

#include "Kestrune/remote_profiles/views/RemoteDeviceCardPresenter.h"
#include "ViewKit/Surface.h"

namespace lumaro {
class MainQueue;
}
namespace lumaro::viewkit {
class Button;
class SymbolImage;
class Text;
}  // namespace lumaro::viewkit

namespace kestrune {

class RemoteDeviceCardBatteryLabel;
class RemoteDeviceCardStatusReadout;
class SettingsVisualRenderingPolicy;
class TextLookup;

class RemoteDeviceCard final : public lumaro::viewkit::Surface, public RemoteDeviceCardRequests {
 public:
  static constexpr double kWidth = 232;
  static constexpr double kHeight = 72;

  struct Services {
    lumaro::MainQueue& queue;
    const TextLookup& texts;
    const SettingsVisualRenderingPolicy& visualPolicy;
  };

  RemoteDeviceCard(Services services, RemoteDeviceCardInputs inputs, QWidget* parent = nullptr);
  ~RemoteDeviceCard() override;

  void setInputs(RemoteDeviceCardInputs inputs);
  const RemoteDeviceCardInputs& inputs() const { return inputs_; }
  RemoteDeviceCardStatusReadout* statusReadout() const { return readout_; }
  RemoteDeviceCardBatteryLabel* battery() const { return battery_; }

 private:
  void refresh();
  void select();

  Services services_;
  RemoteDeviceCardInputs inputs_;
  lumaro::viewkit::Button* nameButton_;
  lumaro::viewkit::Text* modelName_;
  lumaro::viewkit::SymbolImage* checkmark_;
  lumaro::viewkit::Button* enableButton_;
  lumaro::viewkit::Text* systemName_;
  RemoteDeviceCardStatusReadout* readout_;
  RemoteDeviceCardBatteryLabel* battery_;
  lumaro::viewkit::Button* connectionButton_;
};

}  // namespace kestrune
