#pragma once

// The one way tests reach inside the Siri Remote audio client: they leave in it what a start and
// capture side would have left (the packet queue's state block, the helper's process, pipe and
// connection, both trace clients, the main queue's capture flag) and read back what its stop
// path left. The packet state is the packet queue's: touch it only where that queue runs.

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "AppleRemotePacketLogger/AppleRemotePacketLoggerClient.h"
#include "Kestrune/siri_remote/AppleRemoteAudioClient.h"
#include "Kestrune/siri_remote/AppleRemoteHCIConfigurationClient.h"

namespace kestrune {

class AppleRemoteAudioClientTestPeer {
 public:
  explicit AppleRemoteAudioClientTestPeer(AppleRemoteAudioClient& client) : client_(&client) {}

  auto& packetState() { return *client_->packet_; }

  // Completes a capture stop on the packet queue as the client does once the stop was requested
  // (and maybe acknowledged), not forced.
  void completeCaptureStopOnQueue(const std::string& reason) {
    AppleRemoteAudioClient::completeCaptureStopOnQueue(*client_->packet_, reason,
                                                       client_->captureEndedOnMain());
  }

  void setProcess(std::unique_ptr<AppleRemoteAudioHelperProcess> process) {
    client_->process_ = std::move(process);
  }
  void setOutputPipe(std::unique_ptr<AppleRemoteAudioHelperPipe> pipe) {
    client_->outputPipe_ = std::move(pipe);
  }
  void setConnection(std::unique_ptr<AppleRemoteAudioHelperConnection> connection) {
    client_->connection_ = std::move(connection);
  }
  void setPacketLoggerClient(
      std::unique_ptr<lumaro::packetlogger::AppleRemotePacketLoggerClient> client) {
    client_->packetLoggerClient_ = std::move(client);
  }
  void setHCIConfigurationClient(std::unique_ptr<AppleRemoteHCIConfigurationClient> client) {
    client_->hciConfigurationClient_ = std::move(client);
  }
  void setCapturing(bool capturing) { client_->isCapturing_ = capturing; }
  void setHelperReady() {
    client_->helperReady_ = true;
    client_->packetStreamReady_ = true;
  }

  bool isCapturing() const { return client_->isCapturing_; }
  bool stopping() const { return client_->stopping_; }
  bool helperReady() const { return client_->helperReady_ || client_->packetStreamReady_; }
  bool holdsHelper() const {
    return client_->process_ || client_->outputPipe_ || client_->connection_;
  }
  bool holdsTraceClients() const {
    return client_->packetLoggerClient_ || client_->hciConfigurationClient_;
  }

 private:
  AppleRemoteAudioClient* client_;
};

}  // namespace kestrune
