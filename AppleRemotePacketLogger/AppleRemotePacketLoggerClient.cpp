#include "AppleRemotePacketLogger/AppleRemotePacketLoggerClient.h"

#include "AppleRemoteAudioCore/AppleRemotePacketLoggerRecord.h"
#include "AppleRemotePacketLogger/AppleRemotePacketLoggerClientCore.h"
#include "AppleRemotePacketLogger/PacketLoggerAuthorizationRulePolicy.h"

namespace lumaro::packetlogger {

namespace {

using platform::PacketLoggerDictionary;
using platform::PacketLoggerError;
using platform::PacketLoggerObject;
using platform::PacketLoggerValue;
using Kind = AppleRemotePacketLoggerClient::Failure::Kind;

constexpr std::string_view kRequiresAuthorizationKey = "RequiresAuth";
constexpr std::string_view kPacketKey = "packet";
// The largest record the service sends in one message.
constexpr std::size_t kMaximumPacketBytes = 65'552;
// The budget of one traffic window.
constexpr std::uint64_t kTrafficWindowNanoseconds = 1'000'000'000;
constexpr std::int64_t kTrafficWindowBytes = 0x800000;
constexpr std::int64_t kTrafficWindowPackets = 20'000;
// How long the service may take to answer the handshake: the helper's prepared rule takes
// longer to come up than a plain connection.
constexpr Duration kConnectTimeoutWithPreparedRule = std::chrono::seconds(20);
constexpr Duration kConnectTimeout = std::chrono::seconds(5);

std::string_view codeStem(Kind kind) {
  switch (kind) {
    case Kind::authorizationCreate:
      return "authorization_create";
    case Kind::authorizationRuleLookup:
      return "authorization_rule_lookup";
    case Kind::authorizationRuleShape:
      return "authorization_rule_shape";
    case Kind::authorizationRuleRegistration:
      return "authorization_rule_registration";
    case Kind::authorizationDenied:
      return "authorization_denied";
    case Kind::authorizationExternalForm:
      return "authorization_external_form";
    case Kind::malformedMessage:
      return "malformed_message";
    case Kind::authorizationRuleTooWeak:
      return "authorization_rule_too_weak";
    case Kind::authorizationRuleOwnedByAnotherClient:
      return "authorization_rule_owned_by_another_client";
    case Kind::authorizationRuleSealFailed:
      return "authorization_rule_seal_failed";
    case Kind::authorizationAlreadyAttempted:
      return "authorization_already_attempted";
    case Kind::authorizationRightNotGranted:
      return "authorization_right_not_granted";
    case Kind::authorizationRequiresUserSession:
      return "authorization_requires_user_session";
    case Kind::authorizationHandoffTimedOut:
      return "authorization_handoff_timed_out";
    case Kind::connectionInterrupted:
      return "connection_interrupted";
    case Kind::connectionInvalid:
      return "connection_invalid";
    case Kind::connectionTimedOut:
      return "connection_timed_out";
    case Kind::authorizationTimedOut:
      return "authorization_timed_out";
    case Kind::malformedPacket:
      return "malformed_packet";
    case Kind::trafficLimitExceeded:
      return "traffic_limit_exceeded";
  }
  return "unknown";
}

}  // namespace

std::string AppleRemotePacketLoggerClient::Failure::diagnosticCode() const {
  std::string code(codeStem(kind));
  switch (kind) {
    case Kind::authorizationCreate:
    case Kind::authorizationRuleLookup:
    case Kind::authorizationRuleRegistration:
    case Kind::authorizationDenied:
    case Kind::authorizationExternalForm:
      return code + "_" + std::to_string(status);
    case Kind::authorizationRuleShape:
      return code + "_" + shape;
    case Kind::malformedMessage:
      return code + "_count_" + std::to_string(count) + "_requires_" +
             (hasRequiresAuthorization ? "true" : "false") + "_packet_" +
             (hasPacket ? "true" : "false");
    default:
      return code;
  }
}

AppleRemotePacketLoggerClient::AppleRemotePacketLoggerClient(
    Queues queues, platform::PacketLoggerService& service, platform::AuthorizationRights& rights,
    ProcessIdentity identity, Settings settings, Callbacks callbacks) {
  // Made here, not in the initializer list: the token it watches is declared after it.
  core_ = std::make_shared<Core>(queues, service, rights, std::move(identity), settings,
                                 std::move(callbacks), lifetime_.watch());
}

AppleRemotePacketLoggerClient::~AppleRemotePacketLoggerClient() {
  lifetime_.end();
  // The stop holds the core until it has run; the releasing thread does not wait for it.
  WorkQueue& queue = core_->stateQueue();
  queue.post([core = std::move(core_)] { core->stopOnQueue(false); });
}

void AppleRemotePacketLoggerClient::start() {
  core_->stateQueue().post([weak = std::weak_ptr<Core>(core_)] {
    if (auto core = weak.lock()) {
      core->startOnQueue();
    }
  });
}

void AppleRemotePacketLoggerClient::requestAuthorization() {
  core_->stateQueue().post([weak = std::weak_ptr<Core>(core_)] {
    if (auto core = weak.lock()) {
      core->requestAuthorizationOnQueue();
    }
  });
}

void AppleRemotePacketLoggerClient::stop() {
  core_->stateQueue().post([core = core_] { core->stopOnQueue(true); });
}

AppleRemotePacketLoggerClient::Core::Core(Queues queues, platform::PacketLoggerService& service,
                                          platform::AuthorizationRights& rights,
                                          ProcessIdentity identity, Settings settings,
                                          Callbacks callbacks, LifetimeToken::Watch client)
    : queues_(queues),
      service_(service),
      rights_(rights),
      identity_(std::move(identity)),
      settings_(settings),
      callbacks_(std::move(callbacks)),
      client_(std::move(client)) {}

void AppleRemotePacketLoggerClient::Core::startOnQueue() {
  if (state_ != State::stopped) {
    return;
  }
  const std::uint64_t generation = ++generation_;
  authorizationAttempted_ = false;
  externalFormSubmitted_ = false;
  didEmitAuthorized_ = false;
  authorizationRuleSealed_ = false;
  authorizationRuleSealing_ = false;
  trafficBytes_ = 0;
  trafficPackets_ = 0;
  trafficWindowStartedAt_ = 0;
  state_ = State::connecting;

  connection_ = service_.connect(queues_.state);
  std::weak_ptr<Core> weak = weak_from_this();
  connection_->setEventHandler([weak, generation](PacketLoggerObject object) {
    if (auto core = weak.lock()) {
      core->handle(object, MessageOrigin::event, generation);
    }
  });
  emit(Event::of(Event::Kind::connecting));
  connection_->activate();
  send(PacketLoggerDictionary{}, generation);

  const Duration timeout = settings_.requiresPreparedAuthorizationRule
                               ? kConnectTimeoutWithPreparedRule
                               : kConnectTimeout;
  failAfter(connectTimeout_, timeout, Failure::of(Kind::connectionTimedOut),
            [](const Core& core) { return core.state_ == State::connecting; });
}

void AppleRemotePacketLoggerClient::Core::failAfter(TimerSlot& slot, Duration delay,
                                                    Failure failure, bool (*pending)(const Core&)) {
  slot.replace(queues_.state.postAfter(
      delay, [weak = weak_from_this(), generation = generation_, failure, pending] {
        auto core = weak.lock();
        if (core && core->generation_ == generation && pending(*core)) {
          core->fail(failure);
        }
      }));
}

void AppleRemotePacketLoggerClient::Core::send(PacketLoggerDictionary message,
                                               std::uint64_t generation) {
  connection_->send(std::move(message),
                    [weak = weak_from_this(), generation](PacketLoggerObject object) {
                      if (auto core = weak.lock()) {
                        core->handle(object, MessageOrigin::reply, generation);
                      }
                    });
}

void AppleRemotePacketLoggerClient::Core::handle(const PacketLoggerObject& object,
                                                 MessageOrigin origin, std::uint64_t generation) {
  if (generation != generation_ || state_ == State::stopped) {
    return;
  }
  if (const auto* error = std::get_if<PacketLoggerError>(&object)) {
    if (origin == MessageOrigin::event) {
      fail(Failure::of(*error == PacketLoggerError::interrupted ? Kind::connectionInterrupted
                                                                : Kind::connectionInvalid));
    }
    return;
  }
  if (const auto* dictionary = std::get_if<PacketLoggerDictionary>(&object)) {
    handleDictionary(*dictionary, origin);
    return;
  }
  fail(Failure::malformedMessage(-1, false, false));
}

void AppleRemotePacketLoggerClient::Core::handleDictionary(const PacketLoggerDictionary& dictionary,
                                                           MessageOrigin origin) {
  const auto requiresEntry = dictionary.find(kRequiresAuthorizationKey);
  const bool hasRequires = requiresEntry != dictionary.end();
  const bool hasPacket = dictionary.contains(kPacketKey);
  if (dictionary.empty() && origin == MessageOrigin::reply) {
    return;
  }
  if (dictionary.size() != 1) {
    fail(Failure::malformedMessage(static_cast<int>(dictionary.size()), hasRequires, hasPacket));
    return;
  }
  if (hasRequires) {
    handleRequiresAuthorization(requiresEntry->second);
  } else {
    handlePacket(dictionary);
  }
}

void AppleRemotePacketLoggerClient::Core::handleRequiresAuthorization(
    const PacketLoggerValue& value) {
  const bool* required = std::get_if<bool>(&value);
  if (!required) {
    fail(Failure::malformedMessage(1, true, false));
    return;
  }
  if (*required) {
    if (state_ == State::connecting) {
      enterWaitingForAuthorization();
    }
    return;
  }
  if (settings_.requiresPreparedAuthorizationRule && state_ == State::connecting) {
    enterWaitingForAuthorization();
    return;
  }
  markAuthorized();
}

void AppleRemotePacketLoggerClient::Core::handlePacket(const PacketLoggerDictionary& dictionary) {
  const auto found = dictionary.find(kPacketKey);
  const Bytes* packet = found == dictionary.end() ? nullptr : std::get_if<Bytes>(&found->second);
  if (!packet || packet->empty() || packet->size() > kMaximumPacketBytes) {
    fail(Failure::of(Kind::malformedPacket));
    return;
  }
  if (!consumeTrafficBudget(packet->size())) {
    fail(Failure::of(Kind::trafficLimitExceeded));
    return;
  }
  Bytes bytes = *packet;
  if (remoteaudio::AppleRemotePacketLoggerRecord::isProfileRequired(bytes)) {
    endStream(std::nullopt);
    emit(Event::of(Event::Kind::profileRequired));
    return;
  }
  const bool authorizingOrStreaming = state_ == State::authorizing || state_ == State::streaming;
  const bool acceptsAsAuthorization =
      authorizingOrStreaming ||
      (!settings_.requiresPreparedAuthorizationRule && state_ == State::connecting &&
       settings_.allowsPacketAsAuthorization);
  if (acceptsAsAuthorization) {
    if (markAuthorized() && callbacks_.onPacket) {
      callbacks_.onPacket(std::move(bytes));
    }
    return;
  }
  if (state_ == State::connecting) {
    if (settings_.requiresPreparedAuthorizationRule) {
      enterWaitingForAuthorization();
    }
    return;
  }
  // Waiting for authorization: a prepared rule drops the packet; without one the service has no
  // business streaming before it was handed the authorization.
  if (!settings_.requiresPreparedAuthorizationRule) {
    fail(Failure::malformedMessage(1, false, true));
  }
}

void AppleRemotePacketLoggerClient::Core::enterWaitingForAuthorization() {
  state_ = State::waitingForAuthorization;
  emit(Event::of(Event::Kind::requiresAuthorization));
}

bool AppleRemotePacketLoggerClient::Core::markAuthorized() {
  if (!PacketLoggerAuthorizationRulePolicy::mayAcceptStream(
          settings_.requiresPreparedAuthorizationRule, authorization_.has_value(),
          externalFormSubmitted_)) {
    return false;
  }
  if (!settings_.sealsAfterServerAcceptance || authorizationRuleSealed_) {
    state_ = State::streaming;
    if (!didEmitAuthorized_) {
      didEmitAuthorized_ = true;
      emit(Event::of(Event::Kind::authorized));
    }
    return true;
  }
  if (authorizationRuleSealing_) {
    return false;
  }
  authorizationRuleSealing_ = true;
  requestSeal(generation_, false);
  return false;
}

void AppleRemotePacketLoggerClient::Core::requestSeal(std::uint64_t generation,
                                                      bool beforeHandOver) {
  if (!callbacks_.sealAuthorizationRight) {
    sealed(false, generation, beforeHandOver);
    return;
  }
  WorkQueue& queue = queues_.state;
  callbacks_.sealAuthorizationRight(
      [weak = weak_from_this(), &queue, generation, beforeHandOver](bool success) {
        queue.post([weak, generation, beforeHandOver, success] {
          if (auto core = weak.lock()) {
            core->sealed(success, generation, beforeHandOver);
          }
        });
      });
}

void AppleRemotePacketLoggerClient::Core::sealed(bool success, std::uint64_t generation,
                                                 bool beforeHandOver) {
  if (generation != generation_) {
    return;
  }
  if (beforeHandOver) {
    if (state_ != State::authorizing) {
      return;
    }
    if (!success) {
      fail(Failure::of(Kind::authorizationRuleSealFailed));
      return;
    }
    authorizationProgress(AuthorizationProgress::sealed);
    authorizationRuleSealed_ = true;
    sendAuthorizationExternalForm(generation);
    return;
  }
  if (state_ != State::connecting && state_ != State::authorizing) {
    return;
  }
  if (!success) {
    fail(Failure::of(Kind::authorizationRuleSealFailed));
    return;
  }
  authorizationRuleSealed_ = true;
  authorizationRuleSealing_ = false;
  authorizationProgress(AuthorizationProgress::sealed);
  markAuthorized();
}

bool AppleRemotePacketLoggerClient::Core::consumeTrafficBudget(std::size_t length) {
  const auto now = static_cast<std::uint64_t>(sinceOrigin(queues_.clock.uptime()).count());
  if (trafficWindowStartedAt_ == 0 || now - trafficWindowStartedAt_ >= kTrafficWindowNanoseconds) {
    trafficBytes_ = 0;
    trafficPackets_ = 0;
    trafficWindowStartedAt_ = now;
  }
  const auto bytes = static_cast<std::int64_t>(length);
  if (kTrafficWindowBytes - bytes < trafficBytes_ || trafficPackets_ >= kTrafficWindowPackets) {
    return false;
  }
  trafficBytes_ += bytes;
  ++trafficPackets_;
  return true;
}

void AppleRemotePacketLoggerClient::Core::emit(Event event) {
  queues_.callback.post([client = client_, onEvent = callbacks_.onEvent, event = std::move(event)] {
    if (client && onEvent) {
      onEvent(event);
    }
  });
}

void AppleRemotePacketLoggerClient::Core::authorizationProgress(AuthorizationProgress progress) {
  queues_.callback.post(
      [client = client_, onProgress = callbacks_.onAuthorizationProgress, progress] {
        if (client && onProgress) {
          onProgress(progress);
        }
      });
}

void AppleRemotePacketLoggerClient::Core::cancelConnection() {
  if (connection_) {
    connection_->cancel();
    connection_.reset();
  }
}

void AppleRemotePacketLoggerClient::Core::releaseAuthorization() {
  if (authorization_) {
    rights_.free(*authorization_);
    authorization_.reset();
  }
}

void AppleRemotePacketLoggerClient::Core::endStream(std::optional<Failure> failure) {
  state_ = State::stopped;
  if (failure) {
    didEmitAuthorized_ = false;
  }
  cancelConnection();
  externalFormSubmitted_ = false;
  releaseAuthorization();
}

void AppleRemotePacketLoggerClient::Core::fail(Failure failure) {
  endStream(failure);
  emit(Event::failed(std::move(failure)));
}

void AppleRemotePacketLoggerClient::Core::stopOnQueue(bool emitEvent) {
  ++generation_;
  state_ = State::stopped;
  cancelConnection();
  externalFormSubmitted_ = false;
  releaseAuthorization();
  trafficWindowStartedAt_ = 0;
  trafficBytes_ = 0;
  trafficPackets_ = 0;
  connectTimeout_.cancel();
  authorizationTimeout_.cancel();
  handoffTimeout_.cancel();
  if (emitEvent) {
    emit(Event::of(Event::Kind::stopped));
  }
}

}  // namespace lumaro::packetlogger
