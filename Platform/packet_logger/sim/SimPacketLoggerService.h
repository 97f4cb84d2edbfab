#pragma once

// A trace service in memory. It answers the handshake by demanding authorization (or stays
// silent), checks a handed-over "Authentication" (exactly the 32-byte external form of a
// reference that holds the trace right in the authorization database it is given), and once it
// accepts one answers "RequiresAuth" false, streams its records or stays silent. Tests send
// packets, the profile-required note, raw dictionaries, errors and other objects on demand, and
// read what the client sent. What it delivers goes to the last connection made, on its target
// queue. The service outlives its connections; any thread.

#include <filesystem>
#include <mutex>
#include <optional>
#include <vector>

#include "Platform/authorization/AuthorizationRights.h"
#include "Platform/packet_logger/PacketLoggerService.h"

namespace lumaro::platform {

class SimPacketLoggerService final : public PacketLoggerService {
 public:
  // What the service does with a connection's handshake.
  enum class Greeting { demandAuthorization, silent };
  // What it does once it accepted an authorization.
  enum class Acceptance { answerNotRequired, streamRecords, silent };

  // `rights` outlives the service.
  explicit SimPacketLoggerService(AuthorizationRights& rights);
  ~SimPacketLoggerService() override;

  std::unique_ptr<PacketLoggerConnection> connect(WorkQueue& targetQueue) override;

  void setGreeting(Greeting greeting);
  void setAcceptance(Acceptance acceptance);
  // The records streamed after acceptance (or by streamRecords()).
  void setRecords(std::vector<Bytes> records);
  // The records of a .pklg file, each with its length field; false when the file cannot be read
  // or ends inside a record.
  bool loadRecords(const std::filesystem::path& pklg);
  // The reply to the next message is this error.
  void replyWithErrorToNextMessage(PacketLoggerError error);

  // Sent unasked on the last connection.
  void sendPacket(Bytes packet);
  void sendRequiresAuthorization(bool required);
  void sendProfileRequiredNote();
  void sendDictionary(PacketLoggerDictionary dictionary);
  void sendError(PacketLoggerError error);
  void sendOtherObject();
  void streamRecords();

  // What the last connection received, in order, and its state.
  std::vector<PacketLoggerDictionary> receivedMessages() const;
  int connectionCount() const;
  bool lastConnectionActive() const;
  bool lastConnectionCancelled() const;
  int acceptedAuthorizations() const;

 private:
  struct Link;
  class Connection;

  void received(const std::shared_ptr<Link>& link, PacketLoggerDictionary message,
                PacketLoggerHandler reply);
  // Whether the message hands over an authorization that holds the trace right.
  bool accepts(const PacketLoggerDictionary& message);
  void deliver(const std::shared_ptr<Link>& link, PacketLoggerObject object);
  void deliverRecords(const std::shared_ptr<Link>& link);
  std::shared_ptr<Link> lastLink() const;

  AuthorizationRights& rights_;
  mutable std::mutex mutex_;
  std::shared_ptr<Link> last_;
  Greeting greeting_ = Greeting::demandAuthorization;
  Acceptance acceptance_ = Acceptance::answerNotRequired;
  std::vector<Bytes> records_;
  std::optional<PacketLoggerError> replyError_;
  int connections_ = 0;
  int accepted_ = 0;
};

}  // namespace lumaro::platform
