#pragma once

// The Chromecast remote's buttons read from the Bluetooth HCI trace, for the variants whose
// buttons reach the Mac only over their Low Energy link. The controller has the helper service
// switch the live-button trace on, opens the PacketLogger stream, feeds every record to the
// trace parser on its own serial queue, confirms the remote's connection by its serial number
// and turns the parser's edges into control events with a hold time-out.
//
// Threads: everything but the parser and its epoch belongs to the main queue, where the
// callbacks run; the parser lives on the queue "com.fernwick.k4t4t.k4.hci", which is also the
// PacketLogger client's state queue. Results cross back as values.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "AppleRemotePacketLogger/AppleRemotePacketLoggerClient.h"
#include "Foundation/Bytes.h"
#include "Foundation/LifetimeToken.h"
#include "Foundation/Signal.h"
#include "Foundation/dispatch/MainQueueScope.h"
#include "Foundation/dispatch/WorkItem.h"
#include "Foundation/dispatch/WorkQueue.h"
#include "Kestrune/chromecast/ChromecastFeatureIntegration.h"
#include "Kestrune/chromecast/ChromecastRemoteControl.h"
#include "Kestrune/chromecast/K4T4THCIStatus.h"
#include "Kestrune/chromecast_driver/K4T4THCIParser.h"
#include "Platform/authorization/AuthorizationRights.h"
#include "Platform/code_signing/CodeSigning.h"
#include "Platform/packet_logger/PacketLoggerService.h"
#include "Platform/xpc/ServiceClient.h"

namespace lumaro {
class MainQueue;
}

namespace kestrune {

class AppleRemoteHCIConfigurationClient;

class K4T4THCIController final : public ChromecastHCIController {
 public:
  static constexpr std::string_view queueLabel = "com.fernwick.k4t4t.k4.hci";
  static constexpr int identityTries = 5;
  static constexpr lumaro::Duration identityRetryInterval = std::chrono::seconds(3);
  static constexpr lumaro::Duration identityIdleInterval = std::chrono::seconds(15);
  static constexpr lumaro::Duration holdTimeout = std::chrono::seconds(10);

  // What the channel runs on; all outlive the controller.
  struct Environment {
    lumaro::MainQueue& main;
    // Makes the controller's queue and the PacketLogger client's authorization queue.
    lumaro::WorkQueueFactory queues;
    // The helper client's time-outs and renewals.
    lumaro::WorkQueue& utility;
    lumaro::platform::ServiceConnector& helperConnector;
    lumaro::platform::CodeSigning& signing;
    lumaro::platform::PacketLoggerService& packetLogger;
    lumaro::platform::AuthorizationRights& rights;
    lumaro::packetlogger::AppleRemotePacketLoggerClient::ProcessIdentity identity;
  };

  explicit K4T4THCIController(Environment environment);
  ~K4T4THCIController() override;
  K4T4THCIController(const K4T4THCIController&) = delete;
  K4T4THCIController& operator=(const K4T4THCIController&) = delete;

  // Raised on the main queue, never while the controller goes down.
  lumaro::Signal<ChromecastRemoteControlEvent>& controlEvent() { return controlEvent_; }
  lumaro::Signal<K4T4THCIStatus>& statusChanged() { return statusChanged_; }
  // The remote's serial number should be read now.
  lumaro::Signal<>& identityReadWanted() { return identityReadWanted_; }

  // Opens a new attempt; does nothing while one runs.
  void start() override;
  // Ends the attempt and releases the helper's lease; reports no status.
  void stop() override;
  // Whether the remote is connected and usable.
  void setTargetAvailable(bool available);
  // The serial number the remote answered; only after start and while the target is available.
  void identify(lumaro::Bytes serial);
  void clearIdentity();

  bool isStarted() const { return configuration_ != nullptr; }
  bool isStreamReady() const { return streamReady_; }

 private:
  using Client = lumaro::packetlogger::AppleRemotePacketLoggerClient;
  // What the controller's queue owns.
  struct QueueSide {
    K4T4THCIParser parser;
    int epoch = 0;
  };
  // What one record changed, as the main queue receives it.
  struct ParserOutput {
    int attempt = 0;
    int epoch = 0;
    bool conflict = false;
    bool boundBefore = false;
    bool boundAfter = false;
    std::vector<K4T4THCIParser::Edge> edges;
  };

  void beginPackets(int attempt, const std::shared_ptr<AppleRemoteHCIConfigurationClient>& helper);
  void handleEvent(const Client::Event& event);
  void handleParserOutput(ParserOutput output);
  void verifyIdentity(int tries);
  void deliver(const K4T4THCIParser::Edge& edge);
  void cancelPress(const char* reason);
  void report(K4T4THCIStatus status);

  lumaro::MainQueue& main_;
  lumaro::WorkQueue& utility_;
  lumaro::platform::ServiceConnector& helperConnector_;
  lumaro::platform::CodeSigning& signing_;
  lumaro::platform::PacketLoggerService& packetLogger_;
  lumaro::platform::AuthorizationRights& rights_;
  Client::ProcessIdentity identity_;
  std::unique_ptr<lumaro::WorkQueue> queue_;
  std::unique_ptr<lumaro::WorkQueue> authorizationQueue_;
  std::shared_ptr<QueueSide> queueSide_ = std::make_shared<QueueSide>();

  std::shared_ptr<AppleRemoteHCIConfigurationClient> configuration_;
  // The lost lease of the latest helper.
  lumaro::Subscription leaseLost_;
  std::unique_ptr<Client> client_;
  lumaro::TimerSlot identityRetry_;
  lumaro::TimerSlot holdTimeout_;
  std::optional<lumaro::Bytes> admittedSerial_;
  std::int64_t sequence_ = 0;
  int captureGeneration_ = 0;
  int identityGeneration_ = 0;
  std::optional<ChromecastRemoteControl> pressed_;
  bool isBound_ = false;
  bool streamReady_ = false;
  bool targetAvailable_ = false;
  lumaro::Signal<ChromecastRemoteControlEvent> controlEvent_;
  lumaro::Signal<K4T4THCIStatus> statusChanged_;
  lumaro::Signal<> identityReadWanted_;
  // For the helper's answer to a prepare, which must release a stale lease even once the
  // controller is gone.
  lumaro::LifetimeToken lifetime_;
  // The parser's findings and identity windows on their way back to the main queue.
  lumaro::MainQueueScope scope_{main_};
};

}  // namespace kestrune
