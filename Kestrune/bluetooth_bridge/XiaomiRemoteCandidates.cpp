#include "Kestrune/bluetooth_bridge/XiaomiRemoteCandidates.h"

#include <algorithm>
#include <array>

#include "Kestrune/remote_profiles/VoiceRemoteCatalog.h"
#include "Platform/text/TextServices.h"

namespace kestrune {

namespace text = lumaro::platform::text;

namespace {

// Lower case, with single spaces; compared with ForeignVoiceRemoteProduct::normalized names.
constexpr std::array<std::string_view, 6> kForeignNames = {
    "chromecast", "chromecast remote", "chromecast 遥控器", "remote g10", "remoteg10", "g10"};

std::string trimmedLowercase(std::string_view name) {
  return text::lowercased(text::trimmingWhitespaceAndNewlines(name));
}

}  // namespace

std::optional<std::string> XiaomiVoiceRemoteNameMatcher::recognizedName(
    const std::optional<std::string>& name) {
  if (!name) {
    return std::nullopt;
  }
  std::string candidate = trimmedLowercase(*name);
  if (candidate.empty() || !VoiceRemoteCatalog::adoptedAdvertisedNames().contains(candidate)) {
    return std::nullopt;
  }
  return candidate;
}

std::optional<std::string> ForeignVoiceRemoteProduct::normalized(
    const std::optional<std::string>& name) {
  if (!name) {
    return std::nullopt;
  }
  std::string spaced = trimmedLowercase(*name);
  std::replace(spaced.begin(), spaced.end(), '_', ' ');
  std::replace(spaced.begin(), spaced.end(), '-', ' ');
  std::string joined;
  std::size_t start = 0;
  while (start < spaced.size()) {
    std::size_t end = spaced.find(' ', start);
    if (end == std::string::npos) {
      end = spaced.size();
    }
    if (end > start) {
      if (!joined.empty()) {
        joined += ' ';
      }
      joined.append(spaced, start, end - start);
    }
    start = end + 1;
  }
  if (joined.empty()) {
    return std::nullopt;
  }
  return joined;
}

bool ForeignVoiceRemoteProduct::isForeign(const std::optional<std::string>& name) {
  const auto found = normalized(name);
  return found &&
         std::find(kForeignNames.begin(), kForeignNames.end(), *found) != kForeignNames.end();
}

CandidateVerdict judgeCandidate(const Candidate& candidate,
                                const std::optional<lumaro::Uuid>& targetIdentifier, bool isKnown) {
  using V = CandidateVerdict;
  if (ForeignVoiceRemoteProduct::isForeign(candidate.name)) {
    return {V::Reject{CandidateRejection::foreignProduct}};
  }
  std::optional<lumaro::Uuid> expected = targetIdentifier;
  if (!expected && isKnown) {
    expected = candidate.identifier;
  }
  if (expected) {
    if (*expected == candidate.identifier) {
      return {V::Adopt{}};
    }
    return {V::Ignore{CandidateIgnoreReason::identifierMismatch}};
  }
  if (XiaomiVoiceRemoteNameMatcher::recognizedName(candidate.name)) {
    return {V::Adopt{}};
  }
  if (candidate.source == CandidateSource::scan && !candidate.advertisesVoiceService) {
    return {V::Ignore{CandidateIgnoreReason::noVoiceService}};
  }
  if (!candidate.name || text::trimmingWhitespaceAndNewlines(*candidate.name).empty()) {
    return {V::Reject{CandidateRejection::unnamed}};
  }
  return {V::Reject{CandidateRejection::unrecognizedName}};
}

}  // namespace kestrune
