#include "Kestrune/siri_remote/AppleRemoteHCIConfigurationClient.h"

#include <utility>

#include "AppleRemoteHCIProtocol/AppleRemoteHCIProtocol.h"
#include "Foundation/EnumTable.h"
#include "Foundation/Log.h"
#include "Foundation/dispatch/MainQueue.h"
#include "Foundation/dispatch/WorkQueue.h"

namespace kestrune {

namespace {

using lumaro::hci::AppleRemoteHCIConstants;
using lumaro::hci::AppleRemoteHCIRequest;
using HelperConnection = std::shared_ptr<lumaro::platform::ServiceClientConnection>;
using HelperAnswer = std::function<void(bool ok, std::string detail)>;

std::string_view selectorOf(AppleRemoteHCIRequest request) {
  return lumaro::toRaw(request);
}

}  // namespace

struct AppleRemoteHCIConfigurationClient::State {
  State(lumaro::WorkQueue& utility, lumaro::MainQueue& main) : utility(utility), main(main) {}

  lumaro::WorkQueue& utility;
  lumaro::MainQueue& main;
  // Tells the owner on the main queue that the lease was lost; set once by the client.
  std::function<void()> leaseLost;

  std::mutex lock;
  HelperConnection connection;

  HelperConnection current() {
    std::lock_guard guard(lock);
    return connection;
  }

  // Sends one request; the answer runs once, with the helper's reply, "hci_helper_unreachable"
  // on a connection error, or "hci_helper_timed_out" after the time-out, whichever comes first.
  static void perform(lumaro::WorkQueue& utility, const HelperConnection& connection,
                      AppleRemoteHCIRequest request, HelperAnswer answer) {
    struct Latch {
      std::mutex lock;
      bool completed = false;
      HelperAnswer answer;
    };
    auto latch = std::make_shared<Latch>();
    latch->answer = std::move(answer);
    auto finish = [latch](bool ok, std::string detail) {
      {
        std::lock_guard guard(latch->lock);
        if (latch->completed)
          return;
        latch->completed = true;
      }
      auto answer = std::move(latch->answer);
      answer(ok, std::move(detail));
    };
    connection->send(selectorOf(request), finish, [finish] {
      finish(false, std::string(AppleRemoteHCIConfigurationClient::helperUnreachable));
    });
    // Not cancelled by an answer: it then finds the latch completed.
    utility.postAfter(requestTimeout, [finish] {
      finish(false, std::string(AppleRemoteHCIConfigurationClient::helperTimedOut));
    });
  }

  static void scheduleRenewal(const std::shared_ptr<State>& state,
                              const HelperConnection& connection) {
    std::weak_ptr<State> weakState = state;
    std::weak_ptr<lumaro::platform::ServiceClientConnection> weakConnection = connection;
    state->utility.postAfter(renewalInterval, [weakState, weakConnection] {
      auto state = weakState.lock();
      auto connection = weakConnection.lock();
      if (!state || !connection || state->current() != connection)
        return;
      perform(state->utility, connection, AppleRemoteHCIRequest::renewButtonConfiguration,
              [weakState, connection](bool ok, std::string) {
                auto state = weakState.lock();
                if (!state)
                  return;
                if (ok) {
                  scheduleRenewal(state, connection);
                } else {
                  state->connectionLost(connection);
                }
              });
    });
  }

  void connectionLost(const HelperConnection& lost) {
    {
      std::lock_guard guard(lock);
      if (!connection || connection != lost)
        return;
      connection.reset();
    }
    lost->invalidate();
    leaseLost();
  }
};

AppleRemoteHCIConfigurationClient::AppleRemoteHCIConfigurationClient(
    lumaro::platform::ServiceConnector& connector, lumaro::platform::CodeSigning& signing,
    lumaro::WorkQueue& utility, lumaro::MainQueue& main)
    : connector_(connector),
      signing_(signing),
      state_(std::make_shared<State>(utility, main)),
      mainScope_(main) {
  state_->leaseLost = mainScope_.hop<>([this] { onLeaseLost_.emit(); });
}

AppleRemoteHCIConfigurationClient::~AppleRemoteHCIConfigurationClient() {
  mainScope_.end();
  stop();
}

std::optional<std::string> AppleRemoteHCIConfigurationClient::helperRequirement(
    lumaro::platform::CodeSigning& signing) {
  auto own = signing.ownSigningInformation();
  if (!own || own->identifier != AppleRemoteHCIConstants::expectedClientIdentifier ||
      !lumaro::platform::isWellFormedTeam(own->team)) {
    return std::nullopt;
  }
  return lumaro::platform::codeRequirement(AppleRemoteHCIConstants::machServiceName, own->team);
}

void AppleRemoteHCIConfigurationClient::prepare(bool buttonsOnly,
                                                std::function<void(Result)> completion) {
  std::optional<std::string> requirement;
  if (buttonsOnly)
    requirement = helperRequirement(signing_);
  if (!requirement) {
    completion(Result::failed(std::string(signedButtonHelperRequired)));
    return;
  }
  if (state_->current()) {
    completion(Result::failed(std::string(configurationInProgress)));
    return;
  }
  auto connection = connector_.connectToService(AppleRemoteHCIConstants::machServiceName);
  connection->setCodeSigningRequirement(std::move(*requirement));
  bool stored = false;
  {
    std::lock_guard guard(state_->lock);
    if (!state_->connection) {
      state_->connection = connection;
      stored = true;
    }
  }
  if (!stored) {
    // Another prepare stored its connection meanwhile: this one is dropped unresumed and the
    // other is left alone.
    completion(Result::failed(std::string(configurationInProgress)));
    return;
  }
  std::weak_ptr<State> weakState = state_;
  std::weak_ptr<lumaro::platform::ServiceClientConnection> weakConnection = connection;
  auto lost = [weakState, weakConnection] {
    auto state = weakState.lock();
    auto connection = weakConnection.lock();
    if (state && connection)
      state->connectionLost(connection);
  };
  connection->setInvalidationHandler(lost);
  connection->setInterruptionHandler(lost);
  connection->resume();
  State::perform(state_->utility, connection, AppleRemoteHCIRequest::prepareButtonConfiguration,
                 [completion = std::move(completion)](bool ok, std::string detail) {
                   completion(ok ? Result::ready() : Result::failed(std::move(detail)));
                 });
}

void AppleRemoteHCIConfigurationClient::sealAuthorizationRight(
    std::function<void(bool sealed)> completion) {
  auto connection = state_->current();
  if (!connection) {
    completion(false);
    return;
  }
  std::weak_ptr<State> weakState = state_;
  State::perform(state_->utility, connection, AppleRemoteHCIRequest::sealAuthorizationRight,
                 [weakState, connection, completion = std::move(completion)](bool ok, std::string) {
                   if (auto state = weakState.lock(); ok && state) {
                     State::scheduleRenewal(state, connection);
                   }
                   completion(ok);
                 });
}

void AppleRemoteHCIConfigurationClient::stop() {
  HelperConnection connection;
  {
    std::lock_guard guard(state_->lock);
    connection.swap(state_->connection);
  }
  if (!connection)
    return;
  State::perform(state_->utility, connection, AppleRemoteHCIRequest::releaseConfiguration,
                 [connection](bool ok, std::string) {
                   lumaro::writeLog(std::string("K4T4T HCI HELPER phase=released restored=") +
                                    (ok ? "true" : "false"));
                   connection->invalidate();
                 });
}

}  // namespace kestrune
