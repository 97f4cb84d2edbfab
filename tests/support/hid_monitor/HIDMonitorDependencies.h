#pragma once

// The one way tests and fuzz targets fill a HID remote monitor's dependencies from the parts of
// a simulated host they hold: bound to no profile and no device, sharing
// the suppressor, and numbering its button interactions with profile 99's identifier. A caller
// changes the fields its case needs.

#include <set>
#include <string>

#include "Foundation/dispatch/MainQueue.h"
#include "Kestrune/hid/RuntimePermissionPoll.h"
#include "Kestrune/hid_monitor/HIDRemoteMonitor.h"
#include "Kestrune/remote_buttons/KeyboardEventSuppressor.h"
#include "Kestrune/settings/AppSettings.h"
#include "Kestrune/settings/ProfileBindingStore.h"
#include "Platform/accessibility/Accessibility.h"
#include "Platform/hid_manager/HidManager.h"
#include "tests/support/settings/SettingsStoreFixture.h"

namespace kestrune::test {

struct HIDMonitorParts {
  AppSettings& settings;
  KeyboardEventSuppressor& suppressor;
  RuntimePermissionPoll& poll;
  lumaro::platform::HidManagerSystem& hid;
  const lumaro::platform::Accessibility& accessibility;
  lumaro::MainQueue& queue;
};

inline HIDRemoteMonitor::Dependencies hidMonitorDependencies(const HIDMonitorParts& parts) {
  return HIDRemoteMonitor::Dependencies{.preferences = parts.settings.preferences(),
                                        .profiles = parts.settings.profiles(),
                                        .interaction = parts.settings.interaction(),
                                        .settingsWillChange = parts.settings.objectWillChange,
                                        .profileID = std::nullopt,
                                        .targetFingerprint = std::nullopt,
                                        .eventSuppressor = parts.suppressor,
                                        .ownsEventSuppressor = false,
                                        .permissionPoll = parts.poll,
                                        .hid = parts.hid,
                                        .accessibility = parts.accessibility,
                                        .mainQueue = parts.queue,
                                        .newIdentifier = [] { return profileUuid(99); }};
}

}  // namespace kestrune::test
