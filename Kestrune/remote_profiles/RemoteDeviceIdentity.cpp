#include "Kestrune/remote_profiles/RemoteDeviceIdentity.h"

#include "Foundation/Bytes.h"
#include "Kestrune/remote_profiles/RemoteDeviceProfile.h"
#include "Platform/crypto/Sha256.h"
#include "Platform/text/TextServices.h"

namespace kestrune {

namespace text = lumaro::platform::text;

bool RemoteDeviceIdentity::looksLikeSerial(std::string_view candidate) {
  const auto characters = text::characters(candidate);
  if (characters.size() < 8 || characters.size() > 32) {
    return false;
  }
  bool hasNumeric = false;
  for (const auto character : characters) {
    const bool numeric = text::isNumericCharacter(character);
    if (!numeric && !text::isUppercaseCharacter(character)) {
      return false;
    }
    hasNumeric = hasNumeric || numeric;
  }
  return hasNumeric;
}

std::optional<std::string> RemoteDeviceIdentity::token(std::string_view serialNumber) {
  const std::string normalized =
      text::uppercased(text::trimmingWhitespaceAndNewlines(serialNumber));
  if (normalized.empty()) {
    return std::nullopt;
  }
  lumaro::platform::Sha256 hash;
  hash.update(std::string_view("lumaro.remote.serial.v1:"));
  hash.update(normalized);
  const auto digest = hash.finalize();
  return lumaro::toHex(digest);
}

std::string RemoteDeviceIdentity::key(const RemoteDeviceProfile& profile) {
  if (profile.hardwareIdentity && !profile.hardwareIdentity->empty()) {
    return "serial:" + *profile.hardwareIdentity;
  }
  const std::string_view trimmedName = text::trimmingWhitespaceAndNewlines(profile.customName);
  if (looksLikeSerial(trimmedName)) {
    if (auto serialToken = token(trimmedName)) {
      return "serial:" + *serialToken;
    }
  }
  if (profile.hidFingerprint && !profile.hidFingerprint->empty()) {
    return "fingerprint:" + *profile.hidFingerprint;
  }
  return "profile:" + profile.id.lowercaseString();
}

}  // namespace kestrune
