#pragma once

// The live Bluetooth HCI trace of this machine, read from the system's PacketLogger service: the
// client connects, follows the service's demand for authorization (obtaining the trace right,
// handing it over and having its owner seal it), gates the packets until the stream is
// authorized, holds the stream to a traffic budget and recognises the service's
// profile-required note. It reports through three callbacks and logs nothing itself.
//
// Threading: public operations from any thread, never blocking; every state change runs on the
// state queue, the authorization's platform calls on the authorization queue (where a dialog may
// hold them), events and progress are posted to the callback queue. Release the client on the
// callback queue (its posted callbacks test that it still lives there); releasing it runs a
// silent stop on the state queue without waiting for it.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Foundation/Bytes.h"
#include "Foundation/EnumTable.h"
#include "Foundation/LifetimeToken.h"
#include "Foundation/Time.h"

namespace lumaro {
class MainQueue;
class WorkQueue;
}  // namespace lumaro

namespace lumaro::platform {
class AuthorizationRights;
class PacketLoggerService;
}  // namespace lumaro::platform

namespace lumaro::packetlogger {

class AppleRemotePacketLoggerClient final {
 public:
  // The label of the queue the composition root makes for the authorization's platform calls.
  static constexpr std::string_view authorizationQueueLabel =
      "com.pw271x.Kestrune.appleRemote.packetLogger.authorization";

  // The steps of one authorization attempt, as reported to the progress callback.
  enum class AuthorizationProgress { requesting, granted, sealed, submitted };

  // Why the stream ended; `diagnosticCode()` is what callers log after "reason=".
  struct Failure {
    enum class Kind {
      authorizationCreate,            // with a status
      authorizationRuleLookup,        // with a status
      authorizationRuleShape,         // with the rule's shape
      authorizationRuleRegistration,  // with a status
      authorizationDenied,            // with a status
      authorizationExternalForm,      // with a status
      malformedMessage,               // with the message's key count and keys
      authorizationRuleTooWeak,
      authorizationRuleOwnedByAnotherClient,
      authorizationRuleSealFailed,
      authorizationAlreadyAttempted,
      authorizationRightNotGranted,
      authorizationRequiresUserSession,
      authorizationHandoffTimedOut,
      connectionInterrupted,
      connectionInvalid,
      connectionTimedOut,
      authorizationTimedOut,
      malformedPacket,
      trafficLimitExceeded,
    };

    Kind kind = Kind::connectionInvalid;
    std::int32_t status = 0;
    std::string shape;
    int count = 0;
    bool hasRequiresAuthorization = false;
    bool hasPacket = false;

    static Failure of(Kind kind) {
      Failure failure;
      failure.kind = kind;
      return failure;
    }
    static Failure withStatus(Kind kind, std::int32_t status) {
      Failure failure = of(kind);
      failure.status = status;
      return failure;
    }
    static Failure ruleShape(std::string shape) {
      Failure failure = of(Kind::authorizationRuleShape);
      failure.shape = std::move(shape);
      return failure;
    }
    static Failure malformedMessage(int count, bool hasRequiresAuthorization, bool hasPacket) {
      Failure failure = of(Kind::malformedMessage);
      failure.count = count;
      failure.hasRequiresAuthorization = hasRequiresAuthorization;
      failure.hasPacket = hasPacket;
      return failure;
    }

    std::string diagnosticCode() const;
    friend bool operator==(const Failure&, const Failure&) = default;
  };

  struct Event {
    enum class Kind {
      failed,
      connecting,
      requiresAuthorization,
      authorizing,
      authorized,
      profileRequired,
      stopped
    };
    Kind kind = Kind::stopped;
    // Present exactly for `failed`.
    std::optional<Failure> failure;

    static Event failed(Failure failure) { return Event{Kind::failed, std::move(failure)}; }
    static Event of(Kind kind) { return Event{kind, std::nullopt}; }
    friend bool operator==(const Event&, const Event&) = default;
  };

  struct Settings {
    // A packet that arrives while connecting counts as proof of authorization.
    bool allowsPacketAsAuthorization = false;
    // Only a right that the helper service prepared is used; the client never creates one.
    bool requiresPreparedAuthorizationRule = true;
    // The right is sealed once the service accepted the stream, else before the hand-over.
    bool sealsAfterServerAcceptance = true;
  };

  // Who this process is, for the authorization's checks.
  struct ProcessIdentity {
    std::optional<std::string> bundleIdentifier;
    unsigned effectiveUserId = 0;
  };

  // Where the client runs; all outlive it and share one clock.
  struct Queues {
    WorkQueue& state;
    WorkQueue& authorization;
    MainQueue& callback;
    const Clock& clock;
  };

  // Asks the right's owner to seal it; the completion, called once on any thread, says whether
  // it did.
  using SealAuthorizationRight = std::function<void(std::function<void(bool sealed)>)>;
  struct Callbacks {
    SealAuthorizationRight sealAuthorizationRight;
    // On the state queue, with each accepted packet's bytes.
    std::function<void(Bytes)> onPacket;
    // On the callback queue.
    std::function<void(AuthorizationProgress)> onAuthorizationProgress;
    std::function<void(Event)> onEvent;
  };

  // The service and the rights database outlive the client.
  AppleRemotePacketLoggerClient(Queues queues, platform::PacketLoggerService& service,
                                platform::AuthorizationRights& rights, ProcessIdentity identity,
                                Settings settings, Callbacks callbacks);
  ~AppleRemotePacketLoggerClient();
  AppleRemotePacketLoggerClient(const AppleRemotePacketLoggerClient&) = delete;
  AppleRemotePacketLoggerClient& operator=(const AppleRemotePacketLoggerClient&) = delete;

  // Connects, unless already started.
  void start();
  // Obtains and hands over the trace right; call it on `requiresAuthorization`.
  void requestAuthorization();
  // Ends the stream and emits `stopped`, whatever the state.
  void stop();

  class Core;

 private:
  std::shared_ptr<Core> core_;
  LifetimeToken lifetime_;
};

}  // namespace lumaro::packetlogger

template <>
struct lumaro::EnumTable<
    lumaro::packetlogger::AppleRemotePacketLoggerClient::AuthorizationProgress> {
  using Progress = lumaro::packetlogger::AppleRemotePacketLoggerClient::AuthorizationProgress;
  static constexpr std::array entries{
      std::pair{Progress::requesting, std::string_view("requesting")},
      std::pair{Progress::granted, std::string_view("granted")},
      std::pair{Progress::sealed, std::string_view("sealed")},
      std::pair{Progress::submitted, std::string_view("submitted")},
  };
};
