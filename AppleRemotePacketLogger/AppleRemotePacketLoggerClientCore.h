#pragma once

// The client's state and its operations on the state queue, shared by the stream's file and the
// authorization's file. Held by the client and, while a stop runs after its release, by that
// stop; everything else that outlives a call holds it weakly and carries its generation.
// State queue only, but for the authorization worker, which touches no field.

#include <variant>

#include "AppleRemotePacketLogger/AppleRemotePacketLoggerClient.h"
#include "Foundation/dispatch/MainQueue.h"
#include "Foundation/dispatch/WorkItem.h"
#include "Foundation/dispatch/WorkQueue.h"
#include "Platform/authorization/AuthorizationRights.h"
#include "Platform/packet_logger/PacketLoggerService.h"

namespace lumaro::packetlogger {

class AppleRemotePacketLoggerClient::Core final : public std::enable_shared_from_this<Core> {
 public:
  Core(Queues queues, platform::PacketLoggerService& service, platform::AuthorizationRights& rights,
       ProcessIdentity identity, Settings settings, Callbacks callbacks,
       LifetimeToken::Watch client);

  void startOnQueue();
  void stopOnQueue(bool emitEvent);
  void requestAuthorizationOnQueue();

  WorkQueue& stateQueue() { return queues_.state; }

 private:
  enum class State { stopped, connecting, waitingForAuthorization, authorizing, streaming };
  enum class MessageOrigin { event, reply };
  struct AuthorizationGrant {
    platform::AuthorizationReference reference;
  };
  using AuthorizationResult = std::variant<AuthorizationGrant, Failure>;

  void handle(const platform::PacketLoggerObject& object, MessageOrigin origin,
              std::uint64_t generation);
  void handleDictionary(const platform::PacketLoggerDictionary& dictionary, MessageOrigin origin);
  void handleRequiresAuthorization(const platform::PacketLoggerValue& value);
  void handlePacket(const platform::PacketLoggerDictionary& dictionary);
  void send(platform::PacketLoggerDictionary message, std::uint64_t generation);
  void emit(Event event);
  void authorizationProgress(AuthorizationProgress progress);
  void enterWaitingForAuthorization();
  bool markAuthorized();
  void sealed(bool success, std::uint64_t generation, bool beforeHandOver);
  bool consumeTrafficBudget(std::size_t length);
  void releaseAuthorization();
  void cancelConnection();
  // The teardown of every failure, which it then emits.
  void fail(Failure failure);
  // The teardown without its event; a failure also forgets that `authorized` was emitted.
  void endStream(std::optional<Failure> failure);

  static AuthorizationResult performAuthorizationRequest(platform::AuthorizationRights& rights,
                                                         const ProcessIdentity& identity,
                                                         bool requiresPreparedRule);
  static bool authorizationRuleBelongsToCurrentApp(const platform::PropertyListDictionary& rule,
                                                   const ProcessIdentity& identity);
  void handleAuthorizationResult(AuthorizationResult result, std::uint64_t generation);
  void sendAuthorizationExternalForm(std::uint64_t generation);
  // Fails with `failure` after `delay`, unless by then the generation ended or `pending` no
  // longer holds for the client.
  void failAfter(TimerSlot& slot, Duration delay, Failure failure, bool (*pending)(const Core&));
  // Calls the owner's seal; the answer comes back on the state queue.
  void requestSeal(std::uint64_t generation, bool beforeHandOver);

  Queues queues_;
  platform::PacketLoggerService& service_;
  platform::AuthorizationRights& rights_;
  const ProcessIdentity identity_;
  const Settings settings_;
  const Callbacks callbacks_;
  const LifetimeToken::Watch client_;

  State state_ = State::stopped;
  std::uint64_t generation_ = 0;
  std::unique_ptr<platform::PacketLoggerConnection> connection_;
  std::optional<platform::AuthorizationReference> authorization_;
  bool authorizationAttempted_ = false;
  bool externalFormSubmitted_ = false;
  bool didEmitAuthorized_ = false;
  bool authorizationRuleSealed_ = false;
  bool authorizationRuleSealing_ = false;
  // Uptime in nanoseconds at the start of the traffic window; 0 when there is none.
  std::uint64_t trafficWindowStartedAt_ = 0;
  std::int64_t trafficBytes_ = 0;
  std::int64_t trafficPackets_ = 0;

  TimerSlot connectTimeout_;
  TimerSlot authorizationTimeout_;
  TimerSlot handoffTimeout_;
};

}  // namespace lumaro::packetlogger
