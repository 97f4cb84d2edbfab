// The approval dialogs of the companion remotes: a phone or watch asks through the nearby
// servers, a browser through the web relay; the user compares the pairing code and allows or
// denies the remote. Main queue only: each dialog runs modally and answers once.

#include "Kestrune/model/companion_remotes/CompanionRemotes.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "Kestrune/companion/NearbyRemoteLifecycle.h"
#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/settings/GeneralPreferencesStore.h"
#include "Platform/alerts/Alerts.h"
#include "Platform/text/TextServices.h"
#include "Platform/workspace/Workspace.h"

namespace kestrune {

// One approval dialog while it runs: the coordinator refers to it until the run ends or a
// dismissal forgets it.
class PhoneApprovalAlert final {};
class WebApprovalAlert final {};

namespace {

// The pairing code as the dialog shows it: its characters with one space between two.
std::string spacedPairingCode(std::string_view pairingCode) {
  std::string spaced;
  for (const std::string_view character : lumaro::platform::text::characters(pairingCode)) {
    if (!spaced.empty()) {
      spaced += ' ';
    }
    spaced += character;
  }
  return spaced;
}

// A watch names itself so; case and diacritics do not matter.
bool namesAWatch(std::string_view deviceName) {
  const lumaro::platform::text::FoldOptions options{.caseInsensitive = true,
                                                    .diacriticInsensitive = true};
  return lumaro::platform::text::folded(deviceName, options).find("watch") != std::string::npos;
}

lumaro::platform::AlertAccessory pairingCodeAccessory(const LocalizationStore& texts,
                                                      const std::string& pairingCode) {
  return {.text = spacedPairingCode(pairingCode),
          .accessibilityLabel =
              texts.formatted("connection.approval.code_accessibility", {pairingCode})};
}

}  // namespace

void CompanionRemotes::activateOwnApplication() {
  workspace_.activate(processId_, false);
}

CompanionRemotes::ApprovalRun CompanionRemotes::runApprovalModal(
    const lumaro::platform::AlertContent& content) {
  // Read after the run, when `this` may be gone: the one thing that outlives the role here.
  const lumaro::LifetimeToken::Watch role = lifetime_.watch();
  const std::optional<std::size_t> answer = alerts_.runModal(content);
  return {.roleRemains = role.alive(), .answer = answer};
}

void CompanionRemotes::runPhoneApprovalDialog(std::string deviceName, std::string pairingCode,
                                              std::optional<std::string> identityFingerprint,
                                              std::uint64_t generation,
                                              std::function<void(bool)> completion) {
  activateOwnApplication();
  const LocalizationStore& texts = localization_;
  // The peer's name and code are only ever format arguments and plain text.
  lumaro::platform::AlertContent content{
      .messageText = texts.formatted("connection.approval.title", {deviceName}),
      .informativeText = texts.text(namesAWatch(deviceName) ? "connection.approval.watch_body"
                                                            : "connection.approval.phone_body"),
      .buttons = {texts.text("connection.approval.allow"), texts.text("connection.approval.deny"),
                  texts.text("connection.phone.cancel_waiting")},
      .accessory = pairingCodeAccessory(texts, pairingCode),
      .icon = lumaro::platform::AlertIcon::application,
  };
  PhoneApprovalAlert alert;
  phoneApprovalAlert_ = &alert;
  const ApprovalRun run = runApprovalModal(content);
  // The modal run serves events: the coordinator, the lifecycle or the switch may have changed.
  if (!run.roleRemains) {
    completion(false);
    return;
  }
  const std::optional<std::size_t> answer = run.answer;
  if (phoneApprovalAlert_ != &alert) {
    completion(false);
    return;
  }
  phoneApprovalAlert_ = nullptr;
  if (!nearbyRemoteLifecycle().isCurrent(generation)) {
    completion(false);
    return;
  }
  if (answer == 2) {
    completion(false);
    disablePhoneRemoteConnection();
    return;
  }
  if (answer == 0) {
    if (identityFingerprint) {
      preferences_.trustPhoneIdentity(*identityFingerprint);
    }
    completion(true);
    return;
  }
  completion(false);
}

void CompanionRemotes::runWebApprovalDialog(std::string deviceName, std::string pairingCode,
                                            std::function<void(bool)> completion) {
  activateOwnApplication();
  const LocalizationStore& texts = localization_;
  lumaro::platform::AlertContent content{
      .messageText = texts.formatted("connection.approval.web_title", {deviceName}),
      .informativeText = texts.text("connection.approval.web_body"),
      .buttons = {texts.text("connection.approval.allow"), texts.text("connection.approval.deny")},
      .accessory = pairingCodeAccessory(texts, pairingCode),
      .icon = lumaro::platform::AlertIcon::application,
  };
  WebApprovalAlert alert;
  webApprovalAlert_ = &alert;
  const ApprovalRun run = runApprovalModal(content);
  if (!run.roleRemains || webApprovalAlert_ != &alert) {
    completion(false);
    return;
  }
  webApprovalAlert_ = nullptr;
  completion(run.answer == 0);
}

}  // namespace kestrune
