#include "Kestrune/onboarding/SiriRemoteComponentDiagnosticState.h"

#include <gtest/gtest.h>

namespace kestrune {
namespace {

TEST(SiriRemoteComponentDiagnosticState, LogFieldsNameEveryFlagAndInstalledNeedsBothRunFiles) {
  struct Case {
    SiriRemoteComponentDiagnosticState state;
    const char* fields;
  };
  const Case cases[] = {
      {{},
       "build_supported=false installer_receipt_present=false helper_present=false "
       "launch_daemon_present=false component_installed=false"},
      // A receipt alone, or the helper without its daemon, is not an installed component.
      {{.installerReceiptPresent = true, .helperPresent = true},
       "build_supported=false installer_receipt_present=true helper_present=true "
       "launch_daemon_present=false component_installed=false"},
      {{.buildSupported = true, .helperPresent = true, .launchDaemonPresent = true},
       "build_supported=true installer_receipt_present=false helper_present=true "
       "launch_daemon_present=true component_installed=true"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields);
    EXPECT_EQ(c.state.logFields(), c.fields);
  }
}

}  // namespace
}  // namespace kestrune
