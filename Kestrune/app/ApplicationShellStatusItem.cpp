// The status item and its menu: creation and removal with their entry-point lines, the
// presentation and its warning blink, the status lines and battery rows, and the menu's
// opening operations.

#include <algorithm>

#include "Foundation/Log.h"
#include "Foundation/dispatch/MainQueue.h"
#include "Kestrune/app/Application.h"
#include "Kestrune/app/ApplicationShellController.h"
#include "Kestrune/app/Host.h"
#include "Kestrune/app/StatusMenuBatterySection.h"
#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/model/BridgeAppModel.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/settings/AppSettings.h"

namespace kestrune {

namespace {

constexpr lumaro::Duration kWarningBlinkInterval = std::chrono::milliseconds(550);
constexpr double kWarningBlinkDimmedAlpha = 0.35;

std::string_view statusBoolText(bool value) {
  return value ? "true" : "false";
}

std::string_view openSourceText(StatusMenuOpenSource source) {
  switch (source) {
    case StatusMenuOpenSource::leftClick:
      return "left_click";
    case StatusMenuOpenSource::rightClick:
      return "right_click";
    case StatusMenuOpenSource::keyboard:
      return "keyboard";
    case StatusMenuOpenSource::other:
      return "other";
  }
  return "other";
}

MenuEntry* entryOfRole(std::vector<MenuEntry>& menu, MenuEntryRole role) {
  const auto found = std::find_if(menu.begin(), menu.end(),
                                  [role](const MenuEntry& entry) { return entry.role == role; });
  return found == menu.end() ? nullptr : &*found;
}

}  // namespace

void ApplicationShellController::applyStatusBarIconVisibility(bool visible,
                                                              std::string_view source) {
  const std::uint64_t operation = ++entryPointOperationID_;
  const AppSettings& settings = application_->settings();
  const std::string head = "UI ENTRY_POINT operation_id=" + std::to_string(operation);
  const std::string visibility = " show_status_bar=" + std::string(statusBoolText(visible));
  lumaro::writeLog(head + " phase=requested source=" + std::string(source) + " show_dock=" +
                   std::string(statusBoolText(settings.preferences().showDockIcon.get())) +
                   visibility);
  std::string_view change = "none";
  if (visible) {
    if (configureStatusItem()) {
      change = "created";
    }
  } else if (removeStatusItem()) {
    change = "removed";
  }
  lumaro::writeLog(
      head + " phase=completed result=passed source=" + std::string(source) +
      " show_dock=" + std::string(statusBoolText(settings.preferences().showDockIcon.get())) +
      visibility + " change=" + std::string(change));
}

StatusItemPresentation ApplicationShellController::currentPresentation() const {
  return statusItemPresentation(model_->published());
}

bool ApplicationShellController::configureStatusItem() {
  if (hasStatusItem_) {
    rebuildStatusMenu();
    applyStatusItemPresentation();
    return false;
  }
  surfaces_.createStatusItem();
  hasStatusItem_ = true;
  appliedStatusItemPresentation_.reset();
  statusItemPresentation_ = currentPresentation();
  applyStatusItemPresentation();
  rebuildStatusMenu();
  return true;
}

bool ApplicationShellController::removeStatusItem() {
  if (!hasStatusItem_) {
    return false;
  }
  finishStatusMenuOperation("cancelled", "status_item_hidden");
  stopStatusItemWarningBlinking();
  surfaces_.removeStatusItem();
  hasStatusItem_ = false;
  statusMenu_.clear();
  appliedStatusItemPresentation_.reset();
  return true;
}

void ApplicationShellController::rebuildStatusMenu() {
  statusMenu_ = statusMenuEntries(application_->host().bundle, application_->localization());
  ++statusMenuID_;
  refreshMenuStatus();
}

void ApplicationShellController::fillStatusLines() {
  const LocalizationStore& texts = application_->localization();
  const BridgeAppModelPublished& published = model_->published();
  if (auto* line = entryOfRole(statusMenu_, MenuEntryRole::connectionLine)) {
    line->title = texts.resolved(published.connectionStatus.get());
  }
  if (auto* line = entryOfRole(statusMenu_, MenuEntryRole::audioLine)) {
    line->title = published.isStreaming.get() ? texts.text("connection.status.voice_active")
                                              : texts.resolved(published.audioStatus.get());
  }
  if (auto* line = entryOfRole(statusMenu_, MenuEntryRole::hidLine)) {
    line->title = texts.resolved(published.hidStatus.get());
  }
  if (auto* item = entryOfRole(statusMenu_, MenuEntryRole::macMicrophone)) {
    const bool enabled = published.macMicrophoneEnabled.get();
    item->title = model_->macMicrophoneButtonTitle(texts);
    item->emphasized = enabled;
    item->checked = enabled;
    item->toolTip = texts.text("audio.mac_microphone.help");
    item->enabled =
        published.macMicrophoneState->phase() != MacMicrophoneSessionState::Phase::stopping;
    item->hidden = !model_->macMicrophoneSelectedDevice().has_value();
  }
}

void ApplicationShellController::refreshMenuStatus() {
  if (statusMenu_.empty()) {
    return;
  }
  fillStatusLines();
  surfaces_.setStatusMenu(statusMenu_, statusMenuID_);
}

void ApplicationShellController::refreshStatusItemPresentation(
    StatusItemPresentation presentation) {
  statusItemPresentation_ = presentation;
  applyStatusItemPresentation();
}

void ApplicationShellController::applyStatusItemPresentation() {
  if (!hasStatusItem_) {
    return;
  }
  const LocalizationStore& texts = application_->localization();
  const std::string description =
      texts.formatted(descriptionKey(statusItemPresentation_), {texts.text("app.name")});
  const bool rendersImage = surfaces_.drawStatusItem(statusItemPresentation_, description);
  updateStatusItemWarningBlinking();
  if (appliedStatusItemPresentation_ == statusItemPresentation_) {
    return;
  }
  const std::uint64_t operation = ++statusItemOperationID_;
  lumaro::writeLog("UI STATUS_ITEM operation_id=" + std::to_string(operation) +
                   " phase=completed result=applied from=" +
                   (appliedStatusItemPresentation_
                        ? std::string(lumaro::toRaw(*appliedStatusItemPresentation_))
                        : std::string("none")) +
                   " to=" + std::string(lumaro::toRaw(statusItemPresentation_)) +
                   " rendering=" + (rendersImage ? "image" : "text"));
  appliedStatusItemPresentation_ = statusItemPresentation_;
}

void ApplicationShellController::updateStatusItemWarningBlinking() {
  if (statusItemPresentation_ != StatusItemPresentation::streamingWarning) {
    stopStatusItemWarningBlinking();
    surfaces_.setStatusItemAlpha(1.0);
    return;
  }
  if (statusItemWarningBlinkTimer_.isPending()) {
    return;
  }
  statusItemWarningBlinkVisible_ = true;
  surfaces_.setStatusItemAlpha(1.0);
  statusItemWarningBlinkTimer_.replace(application_->host().mainQueue().scheduleRepeating(
      kWarningBlinkInterval, kWarningBlinkInterval, [this] { handleStatusItemWarningBlink(); }));
}

void ApplicationShellController::handleStatusItemWarningBlink() {
  if (statusItemPresentation_ != StatusItemPresentation::streamingWarning || !hasStatusItem_) {
    stopStatusItemWarningBlinking();
    return;
  }
  surfaces_.setStatusItemAlpha(statusItemWarningBlinkVisible_ ? kWarningBlinkDimmedAlpha : 1.0);
  statusItemWarningBlinkVisible_ = !statusItemWarningBlinkVisible_;
}

void ApplicationShellController::stopStatusItemWarningBlinking() {
  statusItemWarningBlinkTimer_.cancel();
  statusItemWarningBlinkVisible_ = true;
}

void ApplicationShellController::statusMenuWillOpen(std::uint64_t menuID,
                                                    StatusMenuOpenSource source) {
  if (!hasStatusItem_ || menuID != statusMenuID_) {
    return;
  }
  // Before it opens: the battery rows, before the audio line.
  const BridgeAppModelPublished& published = model_->published();
  const auto titles = StatusMenuBatterySection::titles(
      application_->settings().profiles().remoteDeviceProfiles.get(),
      published.connectedRemoteProfileIDs.get(), published.remoteBatteryLevels.get(),
      published.remotePowerStates.get(), application_->localization());
  if (StatusMenuBatterySection::update(statusMenu_, MenuEntryRole::audioLine, titles)) {
    surfaces_.setStatusMenu(statusMenu_, statusMenuID_);
  }

  finishStatusMenuOperation("cancelled", "menu_replaced");
  const std::uint64_t operation = ++statusMenuOperationID_;
  activeStatusMenuOperation_ = StatusMenuOperation{operation, uptime(), menuID,
                                                   StatusMenuBatterySection::rowCount(statusMenu_)};
  const std::string head = "UI STATUS_MENU operation_id=" + std::to_string(operation);
  lumaro::writeLog(head + " phase=requested source=" + std::string(openSourceText(source)));
  refreshMenuStatus();
  lumaro::writeLog(head + " phase=started result=opening");
}

void ApplicationShellController::statusMenuDidClose(std::uint64_t menuID) {
  if (activeStatusMenuOperation_ && activeStatusMenuOperation_->menuID == menuID) {
    finishStatusMenuOperation("closed", "menu_did_close");
  }
}

void ApplicationShellController::finishStatusMenuOperation(std::string_view result,
                                                           std::string_view reason) {
  if (!activeStatusMenuOperation_) {
    return;
  }
  const StatusMenuOperation operation = *std::exchange(activeStatusMenuOperation_, std::nullopt);
  const auto elapsed = std::max<std::int64_t>(
      0, std::chrono::duration_cast<std::chrono::milliseconds>(uptime() - operation.startedAt)
             .count());
  lumaro::writeLog("UI STATUS_MENU operation_id=" + std::to_string(operation.id) +
                   " phase=completed result=" + std::string(result) +
                   " reason=" + std::string(reason) + " elapsed_ms=" + std::to_string(elapsed) +
                   " battery_rows=" + std::to_string(operation.batteryRows));
}

}  // namespace kestrune
