// The permissions page: a row for each system permission the chosen control method needs, which
// asks for it again at every click, granted or not, and the phone app's confirmation for the
// phone-app method.

#include <variant>

#include "Kestrune/onboarding_controller/views/OnboardingPageBuilder.h"
#include "Kestrune/onboarding_controller/views/OnboardingPageParts.h"
#include "Kestrune/onboarding_controller/views/OnboardingPermissionsPresenter.h"
#include "Kestrune/onboarding_controller/views/OnboardingStepContent.h"
#include "ViewKit/Button.h"
#include "ViewKit/Layout.h"
#include "ViewKit/Text.h"
#include "ViewKit/Toggle.h"

namespace kestrune {

using lumaro::viewkit::ColorSpec;
using lumaro::viewkit::Stack;
using lumaro::viewkit::SystemColor;

namespace {

std::function<void()> permissionRequest(OnboardingSetupRequests& requests,
                                        OnboardingPermission permission) {
  switch (permission) {
    case OnboardingPermission::bluetooth:
      return [&requests] { requests.requestBluetoothPermission(); };
    case OnboardingPermission::inputMonitoring:
      return [&requests] { requests.requestInputMonitoringPermission(); };
    case OnboardingPermission::accessibility:
      return [&requests] { requests.requestAccessibilityPermission(); };
  }
  return [] {};
}

// What the rows show.
struct PermissionRowsFacts {
  OnboardingControlMethod method = OnboardingControlMethod::unselected;
  OnboardingPermissionReadings readings;
  bool phoneAppInstalledConfirmed = false;
  friend bool operator==(const PermissionRowsFacts&, const PermissionRowsFacts&) = default;
};

PermissionRowsFacts permissionRowsFacts(const OnboardingPageBuilder& page) {
  const OnboardingSetupSource& setup = page.setup();
  return {.method = page.window().controlMethod(),
          .readings = {setup.bluetoothAuthorization(), setup.inputMonitoringGranted(),
                       setup.accessibilityGranted()},
          .phoneAppInstalledConfirmed = page.window().phoneAppInstalledConfirmed()};
}

}  // namespace

void permissionsContent(OnboardingPageContent& page) {
  page.addPart([] { return std::monostate{}; },
               [&page](std::monostate, Stack& column) {
                 const OnboardingPageBuilder& build = page.builder();
                 QWidget* host = OnboardingPageBuilder::host(column);
                 column.add(build.onboardingTitle(build.text(kPermissionsTitleKey), host));
                 column.add(OnboardingPageBuilder::paragraph(
                     build.text(kPermissionsDetailKey), {14},
                     ColorSpec::system(SystemColor::secondary), host));
               });

  page.addPart([&page] { return permissionRowsFacts(page.builder()); },
               [&page](const PermissionRowsFacts& facts, Stack& column) {
                 const OnboardingPageBuilder& build = page.builder();
                 auto* rows = new QWidget(OnboardingPageBuilder::host(column));
                 rows->setObjectName("permission.rows");
                 Stack stack = Stack::vertical(rows, 10, Qt::Alignment());
                 for (const OnboardingPermissionRow& row : permissionRows(facts.method)) {
                   stack.add(build.permissionRow(
                       std::string(row.identifier), row.symbol, row.titleKey, row.detailKey,
                       isGranted(row.permission, facts.readings),
                       permissionRequest(build.setupRequests(), row.permission), rows));
                 }
                 if (showsPhoneAppInstalledRow(facts.method)) {
                   stack.add(build.iphoneAppInstalledRow(rows));
                 }
                 column.add(rows);
               });
}

}  // namespace kestrune
