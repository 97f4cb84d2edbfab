#pragma once

// The environment at launch (system, processor, version, language, audio output kind, voice
// tool, build channel and capabilities), each reduced to a short safe token, and its public
// diagnostic event. Built once on the main thread after launch; an immutable value.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Kestrune/diagnostics/DiagnosticInputs.h"
#include "Kestrune/diagnostics/PublicDiagnosticEvent.h"

namespace lumaro::platform {
class RandomSource;
}

namespace kestrune {

struct AppEnvironmentSnapshot {
  std::string operatingSystemMajor;  // decimal digits
  std::string cpuArchitecture;       // the build's processor architecture, e.g. "x86_64"
  std::string appVersion;
  std::string appBuild;
  std::string appLanguage;
  std::string audioDeviceKind;
  std::string voiceTool;
  std::string buildChannel;  // "public", "beta" or "private"
  std::string capabilitySignature;

  // The snapshot of this launch. The preferred languages and the model name are taken but do
  // not enter the snapshot.
  static AppEnvironmentSnapshot current(const EnvironmentSettingsValues& settings,
                                        const BundleTextLookup& bundle,
                                        const ProcessInformation& processInfo,
                                        const std::vector<std::string>& preferredLanguages,
                                        std::string_view macModel);

  // The public kind of the selected output device: "not_configured", "lumaro_virtual",
  // "blackhole" or "other".
  static std::string audioDeviceKindFor(std::string_view deviceUID);

  // The snapshot as an "environment snapshot" event; nothing when validation refuses a value
  // (a banned word inside the version, for example).
  std::optional<PublicDiagnosticEvent> publicEvent(lumaro::platform::RandomSource& random) const;

  friend bool operator==(const AppEnvironmentSnapshot&, const AppEnvironmentSnapshot&) = default;
};

}  // namespace kestrune
