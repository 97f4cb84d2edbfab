#include "Kestrune/remote_profiles/RemoteDeviceNameReader.h"

#include <vector>

#include "Kestrune/remote_profiles/HIDRemoteFingerprint.h"
#include "Platform/bluetooth_pairing/PairedBluetoothDevices.h"
#include "Platform/hid_devices/HidDeviceLister.h"
#include "Platform/text/TextServices.h"

namespace kestrune::RemoteDeviceNameReader {
namespace {

namespace text = lumaro::platform::text;

// Twelve lower-case hexadecimal digits without ":" and "-" separators; absent otherwise.
std::optional<std::string> normalizedAddress(std::string_view address) {
  std::string normalized;
  for (char c : text::lowercased(address)) {
    if (c != ':' && c != '-') {
      normalized.push_back(c);
    }
  }
  if (normalized.size() != 12) {
    return std::nullopt;
  }
  for (char c : normalized) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
      return std::nullopt;
    }
  }
  return normalized;
}

// The distinct texts in order of first appearance; canonically equivalent texts count as one
// and the first spelling is kept.
class DistinctTexts {
 public:
  void add(const std::string& value) {
    std::string canonical = text::nfc(value);
    for (const auto& seen : canonical_) {
      if (seen == canonical) {
        return;
      }
    }
    canonical_.push_back(std::move(canonical));
    values_.push_back(value);
  }
  // The one distinct text, or absent when there are none or several.
  std::optional<std::string> single() const {
    return values_.size() == 1 ? std::optional(values_.front()) : std::nullopt;
  }

 private:
  std::vector<std::string> canonical_;
  std::vector<std::string> values_;
};

}  // namespace

std::map<std::string, HIDName> readHIDNames(
    const lumaro::platform::HidDeviceLister& hidDevices,
    const lumaro::platform::PairedBluetoothDevices& paired) {
  using lumaro::platform::HidDeviceProperties;
  using lumaro::platform::PairedBluetoothDevice;
  std::vector<HIDIdentity> identities;
  for (const auto& device : hidDevices.copyDevices().value_or(std::vector<HidDeviceProperties>{})) {
    auto fingerprint = hidRemoteFingerprint(device);
    if (!fingerprint) {
      continue;
    }
    identities.push_back(HIDIdentity{std::move(*fingerprint), device.text("DeviceAddress"),
                                     device.text("SerialNumber")});
  }
  std::vector<PairedDevice> pairedDevices;
  for (const auto& device : paired.pairedDevices().value_or(std::vector<PairedBluetoothDevice>{})) {
    if (device.addressString) {
      pairedDevices.push_back(PairedDevice{*device.addressString, device.name});
    }
  }
  return namesByFingerprint(identities, pairedDevices);
}

std::map<std::string, HIDName> namesByFingerprint(std::span<const HIDIdentity> identities,
                                                  std::span<const PairedDevice> paired) {
  std::map<std::string, std::vector<const HIDIdentity*>> groups;
  for (const auto& identity : identities) {
    groups[identity.fingerprint].push_back(&identity);
  }
  std::map<std::string, HIDName> names;
  for (const auto& [fingerprint, group] : groups) {
    DistinctTexts addresses;
    for (const auto* identity : group) {
      if (!identity->address) {
        continue;
      }
      if (auto address = normalizedAddress(*identity->address)) {
        addresses.add(*address);
      }
    }
    const auto address = addresses.single();
    if (!address) {
      continue;
    }
    DistinctTexts pairedNames;
    for (const auto& device : paired) {
      if (device.name && normalizedAddress(device.address) == address) {
        pairedNames.add(*device.name);
      }
    }
    auto name = pairedNames.single();
    if (!name) {
      continue;
    }
    DistinctTexts serials;
    for (const auto* identity : group) {
      if (identity->serialNumber &&
          !text::trimmingWhitespaceAndNewlines(*identity->serialNumber).empty()) {
        serials.add(*identity->serialNumber);
      }
    }
    names.emplace(fingerprint, HIDName{std::move(*name), serials.single()});
  }
  return names;
}

}  // namespace kestrune::RemoteDeviceNameReader
