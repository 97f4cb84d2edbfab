#pragma once

// The coordinator's companion remotes alone, on the simulated host of a coordinator testbed and
// its virtual time: made as the coordinator makes them (with their phone and watch servers and
// web relay client), over a recording fake of their port and published properties of their own,
// which a test sets as the other roles would.

#include <memory>

#include "Kestrune/model/companion_remotes/CompanionRemotes.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "tests/support/model/BridgeAppModelTestbed.h"
#include "tests/support/model/RecordingCompanionRemotesPort.h"

namespace kestrune::test {

class CompanionRemotesTestbed {
 public:
  // The testbed outlives this one.
  explicit CompanionRemotesTestbed(BridgeAppModelTestbed& bed) : bed_(bed) {}
  CompanionRemotesTestbed(const CompanionRemotesTestbed&) = delete;
  CompanionRemotesTestbed& operator=(const CompanionRemotesTestbed&) = delete;
  ~CompanionRemotesTestbed() {
    remotes_.reset();
    bed_.mainQueue().runDue();
  }

  // Makes the role (replacing one made before).
  CompanionRemotes& make() {
    remotes_.reset();
    dependencies_ = std::make_unique<BridgeAppModelDependencies>(bed_.dependencies());
    BridgeAppModelDependencies& dependencies = *dependencies_;
    remotes_ = std::make_unique<CompanionRemotes>(
        CompanionRemotes::Services{
            .preferences = bed_.settings().preferences(),
            .profiles = bed_.settings().profiles(),
            .onboarding = bed_.settings().onboarding(),
            .usage = bed_.settings().usage(),
            .macroFeature = dependencies.macroFeature,
            .mainQueue = bed_.mainQueue(),
            .alerts = dependencies.platform.alerts,
            .workspace = dependencies.platform.workspace,
            .accessibility = dependencies.platform.accessibility,
            .processId = dependencies.process.processId,
            .localization = dependencies.localization,
        },
        published_,
        CompanionRemotes::Writes{
            .isPhoneRemoteConnectionEnabled = published_.isPhoneRemoteConnectionEnabled,
            .phoneRemoteInvitation = published_.phoneRemoteInvitation,
            .isPhoneRemoteConnected = published_.isPhoneRemoteConnected,
            .isWatchRemoteConnected = published_.isWatchRemoteConnected,
            .phoneRemoteState = published_.phoneRemoteState,
            .webRemoteState = published_.webRemoteState,
            .lastMobileRemoteButtonObservation = published_.lastMobileRemoteButtonObservation,
        },
        port_);
    return *remotes_;
  }

  CompanionRemotes& remotes() { return *remotes_; }
  BridgeAppModelPublished& published() { return published_; }
  RecordingCompanionRemotesPort& port() { return port_; }

 private:
  BridgeAppModelTestbed& bed_;
  BridgeAppModelPublished published_;
  RecordingCompanionRemotesPort port_;
  std::unique_ptr<BridgeAppModelDependencies> dependencies_;
  std::unique_ptr<CompanionRemotes> remotes_;
};

}  // namespace kestrune::test
