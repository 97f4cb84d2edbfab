#include "Kestrune/chromecast_driver/K4T4THCIController.h"

#include <utility>

#include "Foundation/EnumTable.h"
#include "Foundation/Log.h"
#include "Foundation/dispatch/MainQueue.h"
#include "Kestrune/siri_remote/AppleRemoteHCIConfigurationClient.h"

namespace kestrune {

using Phase = ChromecastRemoteControlPhase;

K4T4THCIController::K4T4THCIController(Environment environment)
    : main_(environment.main),
      utility_(environment.utility),
      helperConnector_(environment.helperConnector),
      signing_(environment.signing),
      packetLogger_(environment.packetLogger),
      rights_(environment.rights),
      identity_(std::move(environment.identity)),
      queue_(environment.queues(queueLabel)),
      authorizationQueue_(environment.queues(Client::authorizationQueueLabel)) {}

K4T4THCIController::~K4T4THCIController() {
  lifetime_.end();
  if (configuration_)
    stop();
}

void K4T4THCIController::report(K4T4THCIStatus status) {
  statusChanged_.emit(status);
}

void K4T4THCIController::start() {
  if (configuration_)
    return;
  const int attempt = ++captureGeneration_;
  auto helper = std::make_shared<AppleRemoteHCIConfigurationClient>(helperConnector_, signing_,
                                                                    utility_, main_);
  configuration_ = helper;
  // Ended with the controller or by stop(), which every helper this controller makes goes
  // through.
  leaseLost_ = helper->onLeaseLost().connect([this, attempt] {
    if (attempt != captureGeneration_)
      return;
    stop();
    report(K4T4THCIStatus::captureFailed);
  });
  report(K4T4THCIStatus::preparing);
  std::weak_ptr<AppleRemoteHCIConfigurationClient> weakHelper = helper;
  // The answer may come after the controller is gone; its lease must be released all the same,
  // so this completion asks its guard instead of being dropped with the controller's work.
  helper->prepare(true, [this, owner = lifetime_.watch(), attempt, weakHelper,
                         &main = main_](AppleRemoteHCIConfigurationClient::Result result) {
    main.post([this, owner, attempt, weakHelper, result = std::move(result)] {
      auto helper = weakHelper.lock();
      if (!owner || attempt != captureGeneration_) {
        // A stale attempt's lease is released.
        if (helper)
          helper->stop();
        return;
      }
      if (!result.isReady()) {
        stop();
        report(K4T4THCIStatus::helperUnavailable);
        return;
      }
      if (helper)
        beginPackets(attempt, helper);
    });
  });
}

void K4T4THCIController::beginPackets(
    int attempt, const std::shared_ptr<AppleRemoteHCIConfigurationClient>& helper) {
  // The client is the controller's own: its posted callbacks end with it.
  auto current = [this, attempt] { return attempt == captureGeneration_; };
  Client::Callbacks callbacks;
  std::weak_ptr<AppleRemoteHCIConfigurationClient> weakHelper = helper;
  callbacks.sealAuthorizationRight = [weakHelper](std::function<void(bool)> completion) {
    if (auto helper = weakHelper.lock()) {
      helper->sealAuthorizationRight(std::move(completion));
    } else {
      completion(false);
    }
  };
  callbacks.onEvent = [this, current](const Client::Event& event) {
    if (current())
      handleEvent(event);
  };
  callbacks.onAuthorizationProgress = [this, current](Client::AuthorizationProgress step) {
    if (!current() || step != Client::AuthorizationProgress::submitted)
      return;
    report(K4T4THCIStatus::waitingForStream);
    if (targetAvailable_)
      identityReadWanted_.emit();
  };
  // Runs on the controller's queue, and may run once the controller is gone: what it finds
  // crosses to the main queue through the controller's scope.
  auto handOver = scope_.hop<ParserOutput>(
      [this](ParserOutput output) { handleParserOutput(std::move(output)); });
  callbacks.onPacket = [attempt, side = queueSide_, handOver,
                        &clock = main_.clock()](lumaro::Bytes record) {
    const bool boundBefore = side->parser.handle().has_value();
    auto edges = side->parser.consume(record, clock.uptime());
    const bool boundAfter = side->parser.handle().has_value();
    const bool conflict = side->parser.identityConflict();
    if (boundBefore == boundAfter && !conflict && edges.empty())
      return;
    handOver(
        ParserOutput{attempt, side->epoch, conflict, boundBefore, boundAfter, std::move(edges)});
  };
  client_ =
      std::make_unique<Client>(Client::Queues{*queue_, *authorizationQueue_, main_, main_.clock()},
                               packetLogger_, rights_, identity_,
                               Client::Settings{.allowsPacketAsAuthorization = false,
                                                .requiresPreparedAuthorizationRule = true,
                                                .sealsAfterServerAcceptance = true},
                               std::move(callbacks));
  client_->start();
}

void K4T4THCIController::handleEvent(const Client::Event& event) {
  using Kind = Client::Event::Kind;
  switch (event.kind) {
    case Kind::failed:
      lumaro::writeLog("K4T4T HCI phase=failed reason=" + event.failure->diagnosticCode());
      stop();
      report(K4T4THCIStatus::captureFailed);
      return;
    case Kind::profileRequired:
      stop();
      report(K4T4THCIStatus::profileRequired);
      return;
    case Kind::authorized:
      streamReady_ = true;
      if (targetAvailable_) {
        report(K4T4THCIStatus::waitingForIdentity);
        verifyIdentity(identityTries);
      } else {
        report(K4T4THCIStatus::waitingForDevice);
      }
      return;
    case Kind::requiresAuthorization:
      report(K4T4THCIStatus::authorizationRequired);
      if (client_)
        client_->requestAuthorization();
      return;
    case Kind::connecting:
    case Kind::authorizing:
    case Kind::stopped:
      return;
  }
}

void K4T4THCIController::handleParserOutput(ParserOutput output) {
  if (output.attempt != captureGeneration_ || output.epoch != identityGeneration_ ||
      !streamReady_ || !targetAvailable_) {
    return;
  }
  if (output.conflict) {
    stop();
    report(K4T4THCIStatus::identityConflict);
    return;
  }
  if (output.boundBefore && !output.boundAfter) {
    // The remote's connection went down; the cleared identity cancels a held control.
    clearIdentity();
    report(K4T4THCIStatus::waitingForIdentity);
    verifyIdentity(identityTries);
    return;
  }
  if (!output.boundAfter || !admittedSerial_)
    return;
  if (!isBound_) {
    isBound_ = true;
    identityRetry_.cancel();
    report(K4T4THCIStatus::identityVerified);
  }
  for (const auto& edge : output.edges)
    deliver(edge);
}

void K4T4THCIController::identify(lumaro::Bytes serial) {
  if (!configuration_ || !targetAvailable_ || admittedSerial_ == serial)
    return;
  admittedSerial_ = serial;
  const int generation = ++identityGeneration_;
  isBound_ = false;
  cancelPress("identity_changed");
  queue_->post([side = queueSide_, generation, serial = std::move(serial)] {
    side->epoch = generation;
    side->parser.identify(serial);
  });
  if (streamReady_)
    verifyIdentity(identityTries);
}

void K4T4THCIController::clearIdentity() {
  identityRetry_.cancel();
  admittedSerial_.reset();
  const int generation = ++identityGeneration_;
  isBound_ = false;
  cancelPress("remote_disconnected");
  queue_->post([side = queueSide_, generation] {
    side->epoch = generation;
    side->parser = K4T4THCIParser();
  });
}

void K4T4THCIController::setTargetAvailable(bool available) {
  if (available == targetAvailable_)
    return;
  targetAvailable_ = available;
  clearIdentity();
  if (available && streamReady_) {
    report(K4T4THCIStatus::waitingForIdentity);
    verifyIdentity(identityTries);
  }
}

void K4T4THCIController::verifyIdentity(int tries) {
  identityRetry_.cancel();
  if (!streamReady_ || !targetAvailable_ || isBound_)
    return;
  const int attempt = captureGeneration_;
  const int generation = identityGeneration_;
  auto unchanged = [this, attempt, generation] {
    return attempt == captureGeneration_ && generation == identityGeneration_;
  };
  auto readWanted = scope_.hop<>([this, unchanged] {
    if (unchanged())
      identityReadWanted_.emit();
  });
  queue_->post([side = queueSide_, &clock = main_.clock(), readWanted] {
    side->parser.beginIdentityWindow(clock.uptime());
    readWanted();
  });
  identityRetry_.replace(main_.postAfter(tries > 0 ? identityRetryInterval : identityIdleInterval,
                                         [this, unchanged, tries] {
                                           if (unchanged())
                                             verifyIdentity(tries > 0 ? tries - 1 : 0);
                                         }));
}

void K4T4THCIController::deliver(const K4T4THCIParser::Edge& edge) {
  holdTimeout_.cancel();
  pressed_ = edge.phase == Phase::began ? std::optional(edge.control) : std::nullopt;
  ++sequence_;
  ChromecastRemoteControlEvent event{edge.control, edge.phase, sequence_, std::nullopt};
  if (edge.phase == Phase::cancelled)
    event.cancellationReason = "invalid_release";
  controlEvent_.emit(event);
  lumaro::writeLog("K4T4T HCI CONTROL phase=" + std::string(lumaro::toRaw(edge.phase)) +
                   " control=" + std::string(lumaro::toRaw(edge.control)));
  if (edge.phase == Phase::began) {
    holdTimeout_.replace(main_.postAfter(holdTimeout, [this] { cancelPress("release_timeout"); }));
  }
}

void K4T4THCIController::cancelPress(const char* reason) {
  holdTimeout_.cancel();
  if (!pressed_)
    return;
  const auto control = *pressed_;
  pressed_.reset();
  ++sequence_;
  controlEvent_.emit({control, Phase::cancelled, sequence_, std::string(reason)});
}

void K4T4THCIController::stop() {
  ++captureGeneration_;
  targetAvailable_ = false;
  clearIdentity();
  streamReady_ = false;
  auto helper = std::move(configuration_);
  auto client = std::move(client_);
  if (client)
    client->stop();
  client.reset();
  leaseLost_.reset();
  if (helper) {
    // Released after the work already on the queue; the client then ends on the main queue.
    queue_->post([helper = std::move(helper), &main = main_]() mutable {
      helper->stop();
      main.post([helper = std::move(helper)] {});
    });
  }
}

}  // namespace kestrune
