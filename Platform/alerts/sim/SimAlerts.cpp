#include "Platform/alerts/sim/SimAlerts.h"

#include <utility>

namespace lumaro::platform {

std::optional<std::size_t> SimAlerts::runModal(const AlertContent& alert) {
  shown_.push_back(alert);
  showing_ = true;
  dismissed_ = false;
  if (!whileShown_.empty()) {
    auto action = std::move(whileShown_.front());
    whileShown_.pop_front();
    action();
  }
  showing_ = false;
  if (dismissed_) {
    return std::nullopt;
  }
  std::optional<std::size_t> answer;
  if (!answers_.empty()) {
    answer = answers_.front();
    answers_.pop_front();
  }
  // An answer past the last button cannot be chosen: the run reads as dismissed.
  if (answer && *answer >= alert.buttons.size()) {
    return std::nullopt;
  }
  return answer;
}

std::optional<std::filesystem::path> SimAlerts::runSavePanel(const SavePanelContent& panel) {
  savePanels_.push_back(panel);
  if (savePanelAnswers_.empty()) {
    return std::nullopt;
  }
  auto answer = std::move(savePanelAnswers_.front());
  savePanelAnswers_.pop_front();
  return answer;
}

void SimAlerts::answerNextSavePanel(std::optional<std::filesystem::path> location) {
  savePanelAnswers_.push_back(std::move(location));
}

std::optional<std::filesystem::path> SimAlerts::runOpenPanel(const OpenPanelContent& panel) {
  openPanels_.push_back(panel);
  if (openPanelAnswers_.empty()) {
    return std::nullopt;
  }
  auto answer = std::move(openPanelAnswers_.front());
  openPanelAnswers_.pop_front();
  return answer;
}

void SimAlerts::answerNextOpenPanel(std::optional<std::filesystem::path> location) {
  openPanelAnswers_.push_back(std::move(location));
}

void SimAlerts::dismissModal() {
  if (showing_) {
    dismissed_ = true;
  }
}

void SimAlerts::answerNext(std::optional<std::size_t> button) {
  answers_.push_back(button);
}

void SimAlerts::whileNextShown(std::function<void()> action) {
  whileShown_.push_back(std::move(action));
}

}  // namespace lumaro::platform
