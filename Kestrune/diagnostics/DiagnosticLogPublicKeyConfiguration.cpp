#include "Kestrune/diagnostics/DiagnosticLogPublicKeyConfiguration.h"

#include "Platform/text/TextServices.h"

namespace kestrune {

namespace {

// The trimmed candidate text; nothing when no key is configured or the text is blank.
std::optional<std::string> candidateText(const lumaro::platform::EnvironmentVariables& environment,
                                         const BundleTextLookup& bundle) {
  std::optional<std::string> candidate;
  if (auto variable =
          environment.find(std::string(DiagnosticLogPublicKeyConfiguration::environmentVariable));
      variable != environment.end()) {
    candidate = variable->second;
  } else if (bundle) {
    candidate = bundle(DiagnosticLogPublicKeyConfiguration::bundleKey);
  }
  if (!candidate) {
    return std::nullopt;
  }
  const auto trimmed = lumaro::platform::text::trimmingWhitespaceAndNewlines(*candidate);
  if (trimmed.empty()) {
    return std::nullopt;
  }
  return std::string(trimmed);
}

}  // namespace

std::optional<lumaro::Bytes> DiagnosticLogPublicKeyConfiguration::current(
    const lumaro::platform::EnvironmentVariables& environment, const BundleTextLookup& bundle) {
  const auto text = candidateText(environment, bundle);
  if (!text) {
    return std::nullopt;
  }
  return lumaro::fromBase64(*text);
}

DiagnosticLogPublicKeyConfiguration::Lookup DiagnosticLogPublicKeyConfiguration::lookUp(
    const lumaro::platform::EnvironmentVariables& environment, const BundleTextLookup& bundle) {
  const auto text = candidateText(environment, bundle);
  if (!text) {
    return {Status::noKey, {}};
  }
  auto bytes = lumaro::fromBase64(*text);
  if (!bytes || bytes->size() != 32) {
    return {Status::unusableKey, {}};
  }
  return {Status::usableKey, std::move(*bytes)};
}

}  // namespace kestrune
