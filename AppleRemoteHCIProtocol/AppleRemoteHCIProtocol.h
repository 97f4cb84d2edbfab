#pragma once

// The contract between the application and the HCI trace helper: the helper's service name, the
// client's signing identifier, the five requests with their selectors and the whole vocabulary
// of the helper's replies. Immutable; any thread.

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "Foundation/EnumTable.h"

namespace lumaro::hci {

struct AppleRemoteHCIConstants {
  // The helper's service; also its own signing identifier and the subsystem of its log.
  static constexpr std::string_view machServiceName = "com.fernwick.k4t4t.K4HCIService";
  // The protocol generation, reported in the helper's start-up line.
  static constexpr int serviceVersion = 3;
  // The signing identifier the application must carry for the helper to accept it.
  static constexpr std::string_view expectedClientIdentifier = "com.fernwick.k4t4t";
  // Where the installed helper listens: its socket in this folder, named for the service.
  static constexpr std::string_view socketFolder = "/run/k4t4t";
  // The installed helper's root folder, its own (0700): its state, preferences and rights
  // database lie under it, so nothing of it is made elsewhere.
  static constexpr std::string_view installedRootFolder = "/var/lib/k4t4t";
  // The authorization rights database, under the helper's root folder.
  static constexpr std::string_view rightsDatabase = "var/db/auth.plist";
};

// The helper's reply to one request: whether it succeeded and a detail token.
using AppleRemoteHCIReply = std::function<void(bool ok, std::string detail)>;

// The requests, in the order the protocol declares them.
enum class AppleRemoteHCIRequest {
  prepareButtonConfiguration,  // take the lease and enable the live-button trace
  prepareConfiguration,        // the retired full-capture request; always refused
  sealAuthorizationRight,      // put the original right back while the trace stays on
  renewButtonConfiguration,    // extend a sealed lease
  releaseConfiguration,        // end the lease and restore everything
};

// The detail tokens of the helper's replies: the whole vocabulary.
namespace reply {
inline constexpr std::string_view ready = "ready";
inline constexpr std::string_view configurationEnableFailed = "configuration_enable_failed";
inline constexpr std::string_view unsupportedCaptureMode = "unsupported_capture_mode";
inline constexpr std::string_view sealed = "sealed";
inline constexpr std::string_view authorizationRestoreFailed = "authorization_restore_failed";
inline constexpr std::string_view renewed = "renewed";
inline constexpr std::string_view leaseUnavailable = "lease_unavailable";
inline constexpr std::string_view released = "released";
inline constexpr std::string_view configurationRestoreFailed = "configuration_restore_failed";
}  // namespace reply

// What the helper exports and the application calls. Every request is answered exactly once,
// on a queue of the implementation's choosing; any false reply is a failure.
class AppleRemoteHCIServiceProtocol {
 public:
  virtual ~AppleRemoteHCIServiceProtocol() = default;

  // (true, "ready") or (false, "configuration_enable_failed").
  virtual void prepareButtonConfiguration(AppleRemoteHCIReply reply) = 0;
  // Always (false, "unsupported_capture_mode").
  virtual void prepareConfiguration(AppleRemoteHCIReply reply) = 0;
  // (true, "sealed") or (false, "authorization_restore_failed").
  virtual void sealAuthorizationRight(AppleRemoteHCIReply reply) = 0;
  // (true, "renewed") or (false, "lease_unavailable").
  virtual void renewButtonConfiguration(AppleRemoteHCIReply reply) = 0;
  // (true, "released") or (false, "configuration_restore_failed").
  virtual void releaseConfiguration(AppleRemoteHCIReply reply) = 0;
};

}  // namespace lumaro::hci

// The requests' selectors, as the connection names them.
template <>
struct lumaro::EnumTable<lumaro::hci::AppleRemoteHCIRequest> {
  using Request = lumaro::hci::AppleRemoteHCIRequest;
  static constexpr std::array entries{
      std::pair{Request::prepareButtonConfiguration,
                std::string_view("prepareButtonConfigurationWithReply:")},
      std::pair{Request::prepareConfiguration, std::string_view("prepareConfigurationWithReply:")},
      std::pair{Request::sealAuthorizationRight,
                std::string_view("sealAuthorizationRightWithReply:")},
      std::pair{Request::renewButtonConfiguration,
                std::string_view("renewButtonConfigurationWithReply:")},
      std::pair{Request::releaseConfiguration, std::string_view("releaseConfigurationWithReply:")},
  };
};
