#pragma once

// The HCI trace helper in the test's process: its configuration store over a temporary root
// (the preference domains as files in it) and the rights database the application shares with
// it, simulated programs, its lease
// coordinator with the expiries on a virtual queue, and its service behind a simulated listener.
// Its connector is what the application's helper client dials: each connection is a peer of the
// application's signing identity on that listener, and reaches the helper only when the helper
// meets the requirement the client set. Everything runs inline on the test's thread.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "AppleRemoteHCIProtocol/AppleRemoteHCIProtocol.h"
#include "Foundation/dispatch/VirtualWorkQueue.h"
#include "Foundation/files/Files.h"
#include "Platform/authorization/AuthorizationRights.h"
#include "Platform/child_process/sim/SimChildProcesses.h"
#include "Platform/code_signing/CodeRequirement.h"
#include "Platform/system_preferences/linux/PlistFileSystemPreferences.h"
#include "Platform/xpc/ServiceClient.h"
#include "Platform/xpc/sim/SimServiceListener.h"
#include "k4t4tK4HCIService/HCIClientTrust.h"
#include "k4t4tK4HCIService/HCIConfigurationStore.h"
#include "k4t4tK4HCIService/HCIService.h"
#include "k4t4tK4HCIService/HCIServiceCoordinator.h"
#include "tests/support/HeldFolderAt.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/doubles/SequenceRandomSource.h"

namespace kestrune::test {

class InProcessHCIHelper {
 public:
  // `application` is who dials; `rights` is the system's database, shared with the application
  // and the trace service; the clock runs the lease expiries. All outlive the helper.
  InProcessHCIHelper(lumaro::platform::CodeSigningIdentity application,
                     lumaro::platform::AuthorizationRights& rights, lumaro::VirtualClock& clock)
      : application_(std::move(application)),
        helper_{std::string(lumaro::hci::AppleRemoteHCIConstants::machServiceName),
                application_.team, true},
        expiries_(clock),
        store_(storeSettings(), held_, preferences_, rights, processes_, writer_, random_),
        coordinator_(store_, expiries_, 0,
                     [this](std::string_view line) { lines_.emplace_back(line); }),
        service_(coordinator_, lumaro::hci::HCIClientTrust::requirementFor(application_.team),
                 random_) {
    listener_.setDelegate(service_);
    listener_.resume();
  }

  lumaro::platform::ServiceConnector& connector() { return connector_; }
  lumaro::VirtualWorkQueue& expiries() { return expiries_; }
  // The helper's own log lines, without their prefix.
  const std::vector<std::string>& lines() const { return lines_; }
  // The helper's process goes away: every open connection is interrupted.
  void endConnections() {
    for (const auto& weak : std::exchange(connections_, {})) {
      if (auto connection = weak.lock())
        connection->interrupt();
    }
  }
  // Whether a lease holds the trace on (its journal says so).
  bool leaseActive() {
    auto state = store_.readState();
    return state && state->active;
  }

 private:
  // The client's side of one connection through the listener.
  class Connection final : public lumaro::platform::ServiceClientConnection {
   public:
    explicit Connection(InProcessHCIHelper& helper) : helper_(helper) {}

    void setCodeSigningRequirement(std::string requirement) override {
      requirement_ = std::move(requirement);
    }
    void setInvalidationHandler(std::function<void()> handler) override {
      invalidation_ = std::move(handler);
    }
    void setInterruptionHandler(std::function<void()> handler) override {
      interruption_ = std::move(handler);
    }
    void resume() override {
      if (requirement_ && !satisfiesCodeRequirement(helper_.helper_, *requirement_)) {
        invalidate();
        return;
      }
      client_ = helper_.listener_.connect(helper_.application_);
    }
    void send(std::string_view selector, lumaro::platform::ServiceReply reply,
              std::function<void()> onError) override {
      if (!client_ || client_->isInvalidated()) {
        onError();
        return;
      }
      client_->send(std::string(selector), std::move(reply));
    }
    void invalidate() override {
      if (ended_)
        return;
      ended_ = true;
      if (client_)
        client_->invalidate();
      if (auto handler = std::exchange(invalidation_, nullptr))
        handler();
    }
    // The helper's process went away: both ends hear the interruption.
    void interrupt() {
      if (ended_)
        return;
      ended_ = true;
      if (client_)
        client_->interrupt();
      if (auto handler = std::exchange(interruption_, nullptr))
        handler();
    }

   private:
    InProcessHCIHelper& helper_;
    std::optional<std::string> requirement_;
    std::function<void()> invalidation_;
    std::function<void()> interruption_;
    std::unique_ptr<lumaro::platform::SimServiceClient> client_;
    bool ended_ = false;
  };

  class Connector final : public lumaro::platform::ServiceConnector {
   public:
    explicit Connector(InProcessHCIHelper& helper) : helper_(helper) {}
    std::shared_ptr<lumaro::platform::ServiceClientConnection> connectToService(
        std::string_view) override {
      auto connection = std::make_shared<Connection>(helper_);
      helper_.connections_.push_back(connection);
      return connection;
    }

   private:
    InProcessHCIHelper& helper_;
  };

  // A folder of the root's Library, made as the installer would.
  std::filesystem::path libraryFolder(const char* name) {
    const auto folder = root_.path() / "Library" / name;
    std::filesystem::create_directories(folder);
    return folder;
  }

  lumaro::hci::HCIConfigurationStoreSettings storeSettings() {
    libraryFolder("PrivilegedHelperTools");
    return {.rootFolder = root_.path(),
            .effectiveUserId = 0,
            .clientRequirement =
                lumaro::platform::codeRequirement(application_.identifier, application_.team),
            .preferredLanguages = {"en-GB"},
            .bluetoothReload = std::nullopt};
  }

  lumaro::platform::CodeSigningIdentity application_;
  lumaro::platform::CodeSigningIdentity helper_;
  lumaro::test::TemporaryFolder root_;
  lumaro::AtomicFileWriter writer_;
  // The root held as the helper holds its own, and the preference domains as files under it.
  lumaro::HeldFolders held_ = lumaro::test::heldFolderAt(root_.path());
  lumaro::platform::PlistFileSystemPreferences preferences_{libraryFolder("Preferences"), held_,
                                                            writer_};
  lumaro::platform::SimChildProcesses processes_;
  lumaro::test::SequenceRandomSource random_;
  lumaro::VirtualWorkQueue expiries_;
  std::vector<std::string> lines_;
  lumaro::hci::HCIConfigurationStore store_;
  lumaro::hci::HCIServiceCoordinator coordinator_;
  lumaro::hci::HCIService service_;
  lumaro::platform::SimServiceListener listener_;
  std::vector<std::weak_ptr<Connection>> connections_;
  Connector connector_{*this};
};

}  // namespace kestrune::test
