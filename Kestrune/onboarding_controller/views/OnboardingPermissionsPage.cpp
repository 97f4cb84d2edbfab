// The permissions page: a row for each system permission the chosen control method needs, which
// asks for it again at every click, granted or not, and the phone app's confirmation for the
// phone-app method.

#include "Kestrune/onboarding_controller/OnboardingController.h"
#include "Kestrune/onboarding_controller/views/OnboardingPageBuilder.h"
#include "Kestrune/onboarding_controller/views/OnboardingPermissionsPresenter.h"
#include "Kestrune/onboarding_controller/views/OnboardingStepContent.h"
#include "Kestrune/settings/AppSettings.h"
#include "ViewKit/Button.h"
#include "ViewKit/Layout.h"
#include "ViewKit/Text.h"
#include "ViewKit/Toggle.h"

namespace kestrune {

using lumaro::viewkit::ColorSpec;
using lumaro::viewkit::Stack;
using lumaro::viewkit::SystemColor;

namespace {

std::function<void()> permissionRequest(OnboardingController& controller,
                                        OnboardingPermission permission) {
  switch (permission) {
    case OnboardingPermission::bluetooth:
      return [&controller] { controller.requestBluetoothPermission(); };
    case OnboardingPermission::inputMonitoring:
      return [&controller] { controller.requestInputMonitoringPermission(); };
    case OnboardingPermission::accessibility:
      return [&controller] { controller.requestAccessibilityPermission(); };
  }
  return [] {};
}

}  // namespace

void permissionsContent(const OnboardingPageBuilder& page, Stack& column) {
  QWidget* host = OnboardingPageBuilder::host(column);
  column.add(page.onboardingTitle(page.text(kPermissionsTitleKey), host));
  column.add(OnboardingPageBuilder::paragraph(page.text(kPermissionsDetailKey), {14},
                                              ColorSpec::system(SystemColor::secondary), host));

  OnboardingController& controller = page.controller();
  const OnboardingControllerState& state = controller.state();
  const OnboardingPermissionReadings readings{
      state.bluetoothAuthorization, state.inputMonitoringGranted, state.accessibilityGranted};
  const OnboardingControlMethod method = page.settings().onboardingControlMethod.get();
  auto* rows = new QWidget(host);
  rows->setObjectName("permission.rows");
  Stack stack = Stack::vertical(rows, 10, Qt::Alignment());
  for (const OnboardingPermissionRow& row : permissionRows(method)) {
    stack.add(page.permissionRow(std::string(row.identifier), row.symbol, row.titleKey,
                                 row.detailKey, isGranted(row.permission, readings),
                                 permissionRequest(controller, row.permission), rows));
  }
  if (showsPhoneAppInstalledRow(method)) {
    stack.add(page.iphoneAppInstalledRow(rows));
  }
  column.add(rows);
}

}  // namespace kestrune
