// The authorization half of the client: obtaining the prepared trace right, judging its rule,
// sealing it through its owner and handing it over to the service.

#include "AppleRemoteHCIProtocol/AppleRemoteHCIProtocol.h"
#include "AppleRemotePacketLogger/AppleRemotePacketLoggerClientCore.h"
#include "AppleRemotePacketLogger/PacketLoggerAuthorizationRulePolicy.h"

namespace lumaro::packetlogger {

namespace {

using platform::AuthorizationItem;
using platform::AuthorizationRights;
using FailureKind = AppleRemotePacketLoggerClient::Failure::Kind;

constexpr std::string_view kAuthenticationKey = "Authentication";
// Interaction allowed and extend rights, with or without pre-authorization.
constexpr std::uint32_t kPreparedRuleCopyFlags =
    platform::kAuthorizationFlagInteractionAllowed | platform::kAuthorizationFlagExtendRights;
constexpr std::uint32_t kCopyFlags =
    kPreparedRuleCopyFlags | platform::kAuthorizationFlagPreAuthorize;
// The whole attempt, dialog included, and the service's answer to the hand-over.
constexpr Duration kAuthorizationTimeoutWithPreparedRule = std::chrono::seconds(120);
constexpr Duration kAuthorizationTimeout = std::chrono::seconds(30);
constexpr Duration kHandoffTimeout = std::chrono::seconds(15);

}  // namespace

void AppleRemotePacketLoggerClient::Core::requestAuthorizationOnQueue() {
  if (state_ != State::waitingForAuthorization) {
    return;
  }
  if (authorizationAttempted_) {
    fail(Failure::of(FailureKind::authorizationAlreadyAttempted));
    return;
  }
  authorizationAttempted_ = true;
  state_ = State::authorizing;
  emit(Event::of(Event::Kind::authorizing));
  authorizationProgress(AuthorizationProgress::requesting);

  const std::uint64_t generation = generation_;
  std::weak_ptr<Core> weak = weak_from_this();
  WorkQueue& stateQueue = queues_.state;
  AuthorizationRights& rights = rights_;
  queues_.authorization.post([weak, generation, &stateQueue, &rights, identity = identity_,
                              prepared = settings_.requiresPreparedAuthorizationRule] {
    AuthorizationResult result = performAuthorizationRequest(rights, identity, prepared);
    if (weak.expired()) {
      if (const auto* grant = std::get_if<AuthorizationGrant>(&result)) {
        rights.free(grant->reference);
      }
      return;
    }
    stateQueue.post([weak, generation, &rights, result = std::move(result)]() mutable {
      if (auto core = weak.lock()) {
        core->handleAuthorizationResult(std::move(result), generation);
      } else if (const auto* grant = std::get_if<AuthorizationGrant>(&result)) {
        rights.free(grant->reference);
      }
    });
  });

  const Duration timeout = settings_.requiresPreparedAuthorizationRule
                               ? kAuthorizationTimeoutWithPreparedRule
                               : kAuthorizationTimeout;
  failAfter(authorizationTimeout_, timeout, Failure::of(FailureKind::authorizationTimedOut),
            [](const Core& core) { return core.state_ == State::authorizing; });
}

// Never creates the right: a rule of its own would have to let every program read the trace,
// keystrokes of Bluetooth keyboards included. A missing right is a failed lookup.
AppleRemotePacketLoggerClient::Core::AuthorizationResult
AppleRemotePacketLoggerClient::Core::performAuthorizationRequest(AuthorizationRights& rights,
                                                                 const ProcessIdentity& identity,
                                                                 bool requiresPreparedRule) {
  if (requiresPreparedRule && identity.effectiveUserId == 0) {
    return Failure::of(FailureKind::authorizationRequiresUserSession);
  }
  platform::AuthorizationReferenceResult created = rights.create();
  if (created.status != platform::kAuthorizationSuccess || !created.reference) {
    return Failure::withStatus(FailureKind::authorizationCreate, created.status);
  }
  const platform::AuthorizationReference reference = *created.reference;
  auto failWith = [&](Failure failure) -> AuthorizationResult {
    rights.free(reference);
    return failure;
  };

  platform::AuthorizationRightLookup lookup = rights.rightGet(platform::kPacketLoggerRightName);
  if (lookup.status != platform::kAuthorizationSuccess) {
    return failWith(Failure::withStatus(FailureKind::authorizationRuleLookup, lookup.status));
  }
  const platform::PropertyListDictionary rule =
      lookup.definition.value_or(platform::PropertyListDictionary{});
  if (!PacketLoggerAuthorizationRulePolicy::isStrongEnough(rule)) {
    return failWith(Failure::ruleShape(PacketLoggerAuthorizationRulePolicy::shape(rule)));
  }
  if (!authorizationRuleBelongsToCurrentApp(rule, identity)) {
    return failWith(Failure::of(FailureKind::authorizationRuleOwnedByAnotherClient));
  }

  const std::string rightName(platform::kPacketLoggerRightName);
  platform::AuthorizationCopyResult copied =
      rights.copyRights(reference, {AuthorizationItem{rightName, 0}},
                        requiresPreparedRule ? kPreparedRuleCopyFlags : kCopyFlags);
  if (copied.status != platform::kAuthorizationSuccess) {
    return failWith(Failure::withStatus(FailureKind::authorizationDenied, copied.status));
  }
  if (requiresPreparedRule) {
    const auto& items = copied.authorizedRights;
    const bool usable =
        items && items->size() == 1 && items->front().name == rightName &&
        (items->front().flags & platform::kAuthorizationFlagCanNotPreAuthorize) == 0;
    if (!usable) {
      return failWith(Failure::of(FailureKind::authorizationRightNotGranted));
    }
  }
  return AuthorizationGrant{reference};
}

bool AppleRemotePacketLoggerClient::Core::authorizationRuleBelongsToCurrentApp(
    const platform::PropertyListDictionary& rule, const ProcessIdentity& identity) {
  auto found = rule.find("identifier");
  const std::string* owner =
      found == rule.end() ? nullptr : std::get_if<std::string>(&found->second.value());
  if (!identity.bundleIdentifier || !owner) {
    return false;
  }
  // The helper service may install the rule under its own name as well.
  return *owner == *identity.bundleIdentifier ||
         *owner == hci::AppleRemoteHCIConstants::machServiceName;
}

void AppleRemotePacketLoggerClient::Core::handleAuthorizationResult(AuthorizationResult result,
                                                                    std::uint64_t generation) {
  const auto* grant = std::get_if<AuthorizationGrant>(&result);
  if (generation != generation_ || state_ != State::authorizing) {
    if (grant) {
      rights_.free(grant->reference);
    }
    return;
  }
  if (!grant) {
    fail(std::get<Failure>(std::move(result)));
    return;
  }
  authorizationProgress(AuthorizationProgress::granted);
  authorization_ = grant->reference;
  if (settings_.sealsAfterServerAcceptance) {
    sendAuthorizationExternalForm(generation);
  } else {
    requestSeal(generation, true);
  }
}

void AppleRemotePacketLoggerClient::Core::sendAuthorizationExternalForm(std::uint64_t generation) {
  if (!authorization_) {
    fail(Failure::of(FailureKind::connectionInvalid));
    return;
  }
  platform::AuthorizationExternalFormResult form = rights_.makeExternalForm(*authorization_);
  if (form.status != platform::kAuthorizationSuccess) {
    fail(Failure::withStatus(FailureKind::authorizationExternalForm, form.status));
    return;
  }
  platform::PacketLoggerDictionary message{
      {std::string(kAuthenticationKey), Bytes(form.bytes.begin(), form.bytes.end())}};
  // The form stands for the authorization: no copy of it is left behind here.
  std::fill(form.bytes.begin(), form.bytes.end(), std::uint8_t{0});
  if (!connection_) {
    fail(Failure::of(FailureKind::connectionInvalid));
    return;
  }
  externalFormSubmitted_ = true;
  send(std::move(message), generation);
  authorizationProgress(AuthorizationProgress::submitted);
  if (settings_.requiresPreparedAuthorizationRule) {
    failAfter(handoffTimeout_, kHandoffTimeout,
              Failure::of(FailureKind::authorizationHandoffTimedOut), [](const Core& core) {
                return core.state_ == State::authorizing && core.externalFormSubmitted_;
              });
  }
}

}  // namespace lumaro::packetlogger
