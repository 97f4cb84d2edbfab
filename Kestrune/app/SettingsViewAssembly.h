#pragma once

// The settings window's content view made over the application and its coordinator: what every
// content of one window shares (the ports over the coordinator, the supplemental pages, the look
// the window draws in, the transcript history's formatters and applications' locations) and
// what each window gives its contents (the import requests, the navigation, the activation
// signal, the entry points and the desktop the applications page's editors reach). The shell's
// settings window and the settings screenshot mode make their views here. Main queue only.

#include <memory>
#include <optional>
#include <span>

#include "Foundation/Signal.h"
#include "Kestrune/settings_window/SettingsView.h"
#include "Kestrune/settings_window/SettingsVisualRenderingPolicy.h"
#include "Kestrune/settings_window/SupplementalSettingsIntegration.h"
#include "Kestrune/settings_window/TranscriptApplicationIconCache.h"
#include "Kestrune/settings_window/coordinator/BridgeAppModelSettingsCoordinators.h"
#include "Platform/text/LocaleFormats.h"

namespace kestrune {

class Application;
class BridgeAppModel;

// Made once for the process's settings contents. Qt offers no glass materials, so the plain look
// is drawn; the environment's screenshot directory chooses it too.
struct SettingsViewShared {
  // The model and the application outlive it; `supplementalProviders` are the registered
  // supplemental settings providers.
  SettingsViewShared(BridgeAppModel& model, const Application& application,
                     std::span<const SupplementalSettingsProviderRegistration>
                         supplementalProviders = registeredSupplementalSettingsProviders());

  BridgeAppModelSettingsCoordinators coordinators;
  SupplementalSettingsIntegration supplementalSettings;
  SettingsVisualRenderingPolicy renderingPolicy;
  lumaro::platform::LocaleFormats localeFormats;
  TranscriptApplicationIconCache applicationLocations;
  TranscriptHistoryShared transcriptHistory;
};

// What one window gives the contents it shows; every reference outlives them.
struct SettingsViewWindow {
  ButtonProfileImportRequestStore& importRequests;
  SettingsNavigationStore& navigation;
  lumaro::Signal<>& becameActive;
  SettingsEntryPoints& entryPoints;
  // What the applications page's editors open, watch and capture with; none locates nothing.
  std::optional<SettingsApplicationDesktop> applicationDesktop;
};

// A settings content view over the application, with the options it opens with.
std::unique_ptr<SettingsView> makeSettingsView(Application& application, SettingsViewShared& shared,
                                               const SettingsViewWindow& window,
                                               SettingsViewOptions options);

}  // namespace kestrune
