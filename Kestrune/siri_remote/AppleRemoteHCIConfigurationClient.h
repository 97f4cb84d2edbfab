#pragma once

// The application's side of the privileged HCI trace helper: one connection to the helper's
// service, which must carry the application's own team; it asks the helper to prepare the
// live-button trace configuration, to seal the PacketLogger right once the stream runs, keeps
// the helper's lease by renewing it 12 s after each successful answer, notices a lost connection
// and releases the configuration on stop(). Every request completes exactly once: with the
// helper's reply, with a connection error, or after 8 s.
//
// Threads: prepare, seal and stop may be called from any thread; their completions run on
// whatever thread delivers the answer (the connection's, or the utility queue for time-outs).
// The lock guards the connection only and is never held across a request or a callback.
// `onLeaseLost` is emitted on the main queue. The client is destroyed on the main queue.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "Foundation/Signal.h"
#include "Foundation/Time.h"
#include "Foundation/dispatch/MainQueueScope.h"
#include "Platform/code_signing/CodeSigning.h"
#include "Platform/xpc/ServiceClient.h"

namespace lumaro {
class MainQueue;
class WorkQueue;
}  // namespace lumaro

namespace kestrune {

class AppleRemoteHCIConfigurationClient {
 public:
  // How a prepare ended: ready, or failed with a detail token (the helper's own, or one of the
  // client's below).
  struct Result {
    std::optional<std::string> failure;

    static Result ready() { return {}; }
    static Result failed(std::string detail) { return {std::move(detail)}; }
    bool isReady() const { return !failure.has_value(); }
    friend bool operator==(const Result&, const Result&) = default;
  };

  // The client's own detail tokens.
  static constexpr std::string_view signedButtonHelperRequired = "signed_button_helper_required";
  static constexpr std::string_view configurationInProgress = "configuration_in_progress";
  static constexpr std::string_view helperUnreachable = "hci_helper_unreachable";
  static constexpr std::string_view helperTimedOut = "hci_helper_timed_out";

  static constexpr lumaro::Duration requestTimeout = std::chrono::seconds(8);
  static constexpr lumaro::Duration renewalInterval = std::chrono::seconds(12);
  // The label of the queue the application makes for the time-outs and renewals.
  static constexpr std::string_view utilityQueueLabel = "Kestrune.hciHelper.utility";

  // `utility` runs the time-outs and renewals; all outlive the client.
  AppleRemoteHCIConfigurationClient(lumaro::platform::ServiceConnector& connector,
                                    lumaro::platform::CodeSigning& signing,
                                    lumaro::WorkQueue& utility, lumaro::MainQueue& main);
  // Stops the client.
  ~AppleRemoteHCIConfigurationClient();
  AppleRemoteHCIConfigurationClient(const AppleRemoteHCIConfigurationClient&) = delete;
  AppleRemoteHCIConfigurationClient& operator=(const AppleRemoteHCIConfigurationClient&) = delete;

  // Emitted on the main queue when the connection is lost.
  lumaro::Signal<>& onLeaseLost() { return onLeaseLost_; }

  // Opens the connection and asks for the live-button configuration. Completes at once, on the
  // caller's thread, when more than the buttons is asked for, the application's signature
  // allows no helper requirement, or a connection already exists.
  void prepare(bool buttonsOnly, std::function<void(Result)> completion);
  // Asks the helper to seal the right over the current connection; on success the renewals
  // start. Completes with false at once without a connection.
  void sealAuthorizationRight(std::function<void(bool sealed)> completion);
  // Detaches the connection and asks the helper to release the configuration; returns at once.
  // Never calls onLeaseLost; on an idle client does nothing.
  void stop();

  // The requirement the helper must meet, built from the application's own signing
  // information: absent unless it is the expected client with a ten-character team of ASCII
  // letters and digits.
  static std::optional<std::string> helperRequirement(lumaro::platform::CodeSigning& signing);

 private:
  // What the callbacks on other threads reach: they hold it weakly, so a callback that runs
  // while the client goes away finds it whole or gone.
  struct State;

  lumaro::platform::ServiceConnector& connector_;
  lumaro::platform::CodeSigning& signing_;
  std::shared_ptr<State> state_;
  lumaro::Signal<> onLeaseLost_;
  // Carries the notice of a lost lease to the main queue; ends first, so a notice still queued
  // when the client goes is dropped.
  lumaro::MainQueueScope mainScope_;
};

}  // namespace kestrune
