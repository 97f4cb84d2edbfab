#include "Kestrune/diagnostics/AppEnvironmentSnapshot.h"

#include "Platform/audio/DunsaloDevice.h"
#include "Platform/text/TextServices.h"
#include "Platform/text/Unicode.h"

namespace kestrune {

namespace {

// Set by the build from the target processor.
constexpr std::string_view buildArchitecture = LUMARO_CPU_ARCHITECTURE;

// Keeps A-Z, a-z, 0-9, "-", "." and "_"; every other scalar becomes one "_". Empty gives
// "unknown"; longer than 64 is cut to the first 64.
std::string stableToken(std::string_view text) {
  std::string token;
  for (char32_t scalar : lumaro::platform::text::scalars(text)) {
    const bool kept = (scalar >= U'A' && scalar <= U'Z') || (scalar >= U'a' && scalar <= U'z') ||
                      (scalar >= U'0' && scalar <= U'9') || scalar == U'-' || scalar == U'.' ||
                      scalar == U'_';
    token += kept ? static_cast<char>(scalar) : '_';
  }
  if (token.empty()) {
    return "unknown";
  }
  return token.substr(0, 64);
}

std::string stableBuildChannel(const std::optional<std::string>& value) {
  if (!value) {
    return "public";
  }
  const std::string lowered = lumaro::platform::text::lowercased(*value);
  if (lowered == "private" || lowered == "beta") {
    return lowered;
  }
  return "public";
}

std::optional<std::string> bundleText(const BundleTextLookup& bundle, std::string_view key) {
  return bundle ? bundle(key) : std::nullopt;
}

}  // namespace

AppEnvironmentSnapshot AppEnvironmentSnapshot::current(
    const EnvironmentSettingsValues& settings, const BundleTextLookup& bundle,
    const ProcessInformation& processInfo, const std::vector<std::string>& /*preferredLanguages*/,
    std::string_view /*macModel*/) {
  AppEnvironmentSnapshot snapshot;
  snapshot.operatingSystemMajor = std::to_string(processInfo.operatingSystemMajorVersion);
  snapshot.cpuArchitecture = std::string(buildArchitecture);
  snapshot.appVersion =
      stableToken(bundleText(bundle, "CFBundleShortVersionString").value_or("development"));
  snapshot.appBuild = stableToken(bundleText(bundle, "CFBundleVersion").value_or("development"));
  snapshot.appLanguage = stableToken(settings.applicationLanguage);
  snapshot.audioDeviceKind = audioDeviceKindFor(settings.selectedAudioDeviceUID);
  snapshot.voiceTool = stableToken(settings.onboardingVoiceTool);
  snapshot.buildChannel = stableBuildChannel(bundleText(bundle, "LumaroBuildChannel"));
  snapshot.capabilitySignature = PublicDiagnosticEvent::capabilitySignature(
      {"audio", "bluetooth", "public_key_encrypted_logs"});
  return snapshot;
}

std::string AppEnvironmentSnapshot::audioDeviceKindFor(std::string_view deviceUID) {
  if (deviceUID.empty()) {
    return "not_configured";
  }
  if (deviceUID == lumaro::platform::kDunsaloDeviceUID) {
    return "lumaro_virtual";
  }
  const auto folded = lumaro::platform::text::folded(deviceUID, {.caseInsensitive = true});
  if (folded.find("blackhole") != std::string::npos) {
    return "blackhole";
  }
  return "other";
}

std::optional<PublicDiagnosticEvent> AppEnvironmentSnapshot::publicEvent(
    lumaro::platform::RandomSource& random) const {
  return PublicDiagnosticEvent::create({
      .operationID = PublicDiagnosticEvent::newOperationID(random),
      .component = "environment",
      .action = "snapshot",
      .phase = "completed",
      .result = "observed",
      .reason = "app_launch",
      .audioDeviceKind = audioDeviceKind,
      .voiceTool = voiceTool,
      .buildChannel = buildChannel,
      .capabilitySignature = capabilitySignature,
      .appVersion = appVersion,
      .appBuild = appBuild,
      .osMajor = operatingSystemMajor,
      .cpuArchitecture = cpuArchitecture,
      .appLanguage = appLanguage,
  });
}

}  // namespace kestrune
