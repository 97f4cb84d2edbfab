#pragma once

// A trace client on the simulated service and rights database, all queues on one virtual clock,
// recording what it reports: events and progress as short texts, packets as bytes. The owner's
// seal is answered at once unless a test holds it.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AppleRemotePacketLogger/AppleRemotePacketLoggerClient.h"
#include "Foundation/dispatch/VirtualMainQueue.h"
#include "Foundation/dispatch/VirtualWorkQueue.h"
#include "Platform/authorization/sim/SimAuthorizationRights.h"
#include "Platform/packet_logger/sim/SimPacketLoggerService.h"

namespace lumaro::packetlogger::test {

using Client = AppleRemotePacketLoggerClient;

// The application's settings: the helper's prepared rule, sealed after the service accepted.
inline constexpr Client::Settings kApplicationSettings{};

inline constexpr const char* kApplicationIdentifier = "com.fernwick.k4t4t";

// The rule the helper service installs for the application.
inline platform::PropertyListDictionary helperPreparedRule() {
  return {
      {"class", "user"},
      {"group", "admin"},
      {"authenticate-user", true},
      {"allow-root", true},
      {"shared", false},
      {"timeout", 0},
      {"identifier", kApplicationIdentifier},
      {"requirement", "identifier \"com.fernwick.k4t4t\""},
  };
}

inline std::string eventText(const Client::Event& event) {
  using Kind = Client::Event::Kind;
  switch (event.kind) {
    case Kind::failed:
      return "failed " + event.failure->diagnosticCode();
    case Kind::connecting:
      return "connecting";
    case Kind::requiresAuthorization:
      return "requiresAuthorization";
    case Kind::authorizing:
      return "authorizing";
    case Kind::authorized:
      return "authorized";
    case Kind::profileRequired:
      return "profileRequired";
    case Kind::stopped:
      return "stopped";
  }
  return "?";
}

class PacketLoggerClientHarness {
 public:
  PacketLoggerClientHarness() {
    rights.placeRight(std::string(platform::kPacketLoggerRightName), helperPreparedRule());
  }
  // The released client's stop runs before the service goes.
  ~PacketLoggerClientHarness() {
    client.reset();
    settle();
  }
  PacketLoggerClientHarness(const PacketLoggerClientHarness&) = delete;
  PacketLoggerClientHarness& operator=(const PacketLoggerClientHarness&) = delete;

  void make(Client::Settings settings = kApplicationSettings, unsigned effectiveUserId = 501,
            std::optional<std::string> bundleIdentifier = kApplicationIdentifier) {
    Client::Callbacks callbacks;
    callbacks.sealAuthorizationRight = [this](std::function<void(bool)> completion) {
      ++sealRequests;
      if (holdSeals) {
        heldSeal = std::move(completion);
      } else {
        completion(sealAnswer);
      }
    };
    callbacks.onPacket = [this](Bytes packet) { packets.push_back(std::move(packet)); };
    callbacks.onAuthorizationProgress = [this](Client::AuthorizationProgress step) {
      progress.emplace_back(toRaw(step));
    };
    callbacks.onEvent = [this](const Client::Event& event) { events.push_back(eventText(event)); };
    client = std::make_unique<Client>(
        Client::Queues{stateQueue, authorizationQueue, main, clock}, service, rights,
        Client::ProcessIdentity{std::move(bundleIdentifier), effectiveUserId}, settings,
        std::move(callbacks));
  }

  // Runs every queue until nothing is due now.
  void settle() { VirtualWorkQueue::settle(main, {&stateQueue, &authorizationQueue}); }
  void advance(Duration by) {
    VirtualWorkQueue::advanceAll(main, {&stateQueue, &authorizationQueue}, by);
  }
  // Moves time while the authorization queue stands still, as behind an open dialog.
  void advanceWithDialogOpen(Duration by) { VirtualWorkQueue::advanceAll(main, {&stateQueue}, by); }

  // Started, authorized with the application's settings and streaming.
  void makeStreaming(Client::Settings settings = kApplicationSettings) {
    make(settings);
    client->start();
    settle();
    client->requestAuthorization();
    settle();
    events.clear();
    progress.clear();
    packets.clear();
  }

  VirtualClock clock;
  VirtualMainQueue main{clock};
  VirtualWorkQueue stateQueue{clock};
  VirtualWorkQueue authorizationQueue{clock};
  platform::SimAuthorizationRights rights;
  platform::SimPacketLoggerService service{rights};

  std::vector<std::string> events;
  std::vector<std::string> progress;
  std::vector<Bytes> packets;
  int sealRequests = 0;
  bool holdSeals = false;
  bool sealAnswer = true;
  std::function<void(bool)> heldSeal;

  std::unique_ptr<Client> client;
};

}  // namespace lumaro::packetlogger::test
