#pragma once

// The neutral vocabulary in which a hardware remote adapter reports what its device does: the
// device's identity, control edges (a control begins, ends or is cancelled), touch-surface frames
// with their contacts, and the reasons for which held controls are cancelled. Plain values; any
// thread.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Foundation/EnumTable.h"
#include "Foundation/Hash.h"
#include "Foundation/Time.h"
#include "Foundation/json/JsonText.h"
#include "Foundation/json/RecordFields.h"

namespace kestrune {

struct RemoteHardwareDeviceIdentity {
  std::string adapterID;   // the adapter that produced the device
  std::string instanceID;  // the device instance within that adapter

  friend auto operator<=>(const RemoteHardwareDeviceIdentity&,
                          const RemoteHardwareDeviceIdentity&) = default;
};

enum class RemoteHardwareControlPhase { began, ended, cancelled };

enum class RemoteHardwareLifecycleCancellationReason {
  deviceDisconnected,
  adapterStopped,
  configurationChanged,
  permissionRevoked,
  applicationSuspended,
  superseded,
};

enum class RemoteHardwareTouchPhase { began, changed, ended, cancelled };

struct RemoteHardwareControlEvent {
  RemoteHardwareDeviceIdentity device;
  // For the Siri Remote the raw value of one of its controls, such as "play_pause".
  std::string controlID;
  RemoteHardwareControlPhase phase = RemoteHardwareControlPhase::began;
  lumaro::MonotonicTime timestampUptime;  // when the edge was decided
  std::uint64_t sequence = 0;
  std::optional<RemoteHardwareLifecycleCancellationReason> cancellationReason;

  friend bool operator==(const RemoteHardwareControlEvent&,
                         const RemoteHardwareControlEvent&) = default;
};

struct RemoteHardwareTouchContact {
  std::int64_t identifier = 0;  // within the touch stream
  double normalizedX = 0;
  double normalizedY = 0;
  std::optional<double> contactSize;  // when the device reports one

  friend bool operator==(const RemoteHardwareTouchContact&,
                         const RemoteHardwareTouchContact&) = default;
};

struct RemoteHardwareTouchEvent {
  RemoteHardwareDeviceIdentity device;
  RemoteHardwareTouchPhase phase = RemoteHardwareTouchPhase::began;
  std::vector<RemoteHardwareTouchContact> contacts;
  lumaro::MonotonicTime timestampUptime;
  std::uint64_t sequence = 0;

  friend bool operator==(const RemoteHardwareTouchEvent&,
                         const RemoteHardwareTouchEvent&) = default;
};

lumaro::json::EncodeResult encodeJson(const RemoteHardwareDeviceIdentity& value,
                                      lumaro::json::Format format);
lumaro::json::DecodeResult<RemoteHardwareDeviceIdentity> decodeJson(
    std::string_view text, lumaro::json::As<RemoteHardwareDeviceIdentity>);
lumaro::json::EncodeResult encodeJson(const RemoteHardwareTouchContact& value,
                                      lumaro::json::Format format);
lumaro::json::DecodeResult<RemoteHardwareTouchContact> decodeJson(
    std::string_view text, lumaro::json::As<RemoteHardwareTouchContact>);

}  // namespace kestrune

template <>
struct std::hash<kestrune::RemoteHardwareDeviceIdentity> {
  std::size_t operator()(const kestrune::RemoteHardwareDeviceIdentity& device) const noexcept {
    return lumaro::hashCombine(lumaro::hashCombine(0, device.adapterID), device.instanceID);
  }
};

template <>
struct lumaro::EnumTable<kestrune::RemoteHardwareControlPhase> {
  using P = kestrune::RemoteHardwareControlPhase;
  static constexpr std::array entries{std::pair{P::began, std::string_view("began")},
                                      std::pair{P::ended, std::string_view("ended")},
                                      std::pair{P::cancelled, std::string_view("cancelled")}};
};

template <>
struct lumaro::EnumTable<kestrune::RemoteHardwareLifecycleCancellationReason> {
  using R = kestrune::RemoteHardwareLifecycleCancellationReason;
  static constexpr std::array entries{
      std::pair{R::deviceDisconnected, std::string_view("device_disconnected")},
      std::pair{R::adapterStopped, std::string_view("adapter_stopped")},
      std::pair{R::configurationChanged, std::string_view("configuration_changed")},
      std::pair{R::permissionRevoked, std::string_view("permission_revoked")},
      std::pair{R::applicationSuspended, std::string_view("application_suspended")},
      std::pair{R::superseded, std::string_view("superseded")}};
};

template <>
struct lumaro::EnumTable<kestrune::RemoteHardwareTouchPhase> {
  using P = kestrune::RemoteHardwareTouchPhase;
  static constexpr std::array entries{std::pair{P::began, std::string_view("began")},
                                      std::pair{P::changed, std::string_view("changed")},
                                      std::pair{P::ended, std::string_view("ended")},
                                      std::pair{P::cancelled, std::string_view("cancelled")}};
};

template <>
struct lumaro::json::RecordFields<kestrune::RemoteHardwareDeviceIdentity> {
  using D = kestrune::RemoteHardwareDeviceIdentity;
  static constexpr auto fields =
      std::make_tuple(field("adapterID", &D::adapterID), field("instanceID", &D::instanceID));
};

template <>
struct lumaro::json::RecordFields<kestrune::RemoteHardwareTouchContact> {
  using C = kestrune::RemoteHardwareTouchContact;
  static constexpr auto fields =
      std::make_tuple(field("identifier", &C::identifier), field("normalizedX", &C::normalizedX),
                      field("normalizedY", &C::normalizedY), field("contactSize", &C::contactSize));
};
