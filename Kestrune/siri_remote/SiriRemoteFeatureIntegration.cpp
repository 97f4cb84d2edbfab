#include "Kestrune/siri_remote/SiriRemoteFeatureIntegration.h"

namespace kestrune {

namespace {

class DecliningSiriRemoteFeatureListener final : public SiriRemoteFeatureListener {
 public:
  bool prepareNativeInput(const std::vector<std::uint64_t>&) override { return false; }
  void restoreNativeInput() override {}
  bool onContextualScroll(double) override { return false; }
  bool onCenterTapConfirmation(const SiriRemoteDeviceIdentity&) override { return false; }
};

}  // namespace

SiriRemoteFeatureListener& decliningSiriRemoteFeatureListener() {
  static DecliningSiriRemoteFeatureListener listener;
  return listener;
}

}  // namespace kestrune
