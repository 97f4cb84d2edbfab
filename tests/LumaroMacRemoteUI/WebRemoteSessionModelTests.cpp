// The web remote session model's defaults, through a model that implements only what it must.

#include "LumaroMacRemoteUI/WebRemoteSessionModel.h"

#include <gtest/gtest.h>

namespace lumaro_mac_remote_ui {
namespace {

using lumaro_mac_remote_core::WebRemoteSessionState;

// Implements the required members only.
class SwitchOnlyModel final : public WebRemoteSessionModel {
 public:
  lumaro::Signal<>& objectWillChange() override { return willChange_; }
  WebRemoteSessionState webRemoteState() const override { return state_; }
  void enableWebRemoteConnection() override {}
  void disableWebRemoteConnection() override {}

 private:
  lumaro::Signal<> willChange_;
  WebRemoteSessionState state_;
};

TEST(WebRemoteSessionModel, ReportsTheProductionEnvironmentUnlessOverridden) {
  SwitchOnlyModel model;
  const WebRemoteSessionModel& observed = model;
  EXPECT_EQ(observed.webRemoteServiceEnvironment(), "production");
}

}  // namespace
}  // namespace lumaro_mac_remote_ui
