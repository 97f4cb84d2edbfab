#pragma once

// Scripted alerts for tests and machines without a display: each run records what it showed and
// answers the next scripted answer at once (dismissed when none is left); save and open panels
// likewise. A
// test may act while an alert is shown, as a user or another part of the program would, and dismiss
// it from there. Main queue only.

#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "Platform/alerts/Alerts.h"

namespace lumaro::platform {

class SimAlerts final : public Alerts {
 public:
  std::optional<std::size_t> runModal(const AlertContent& alert) override;
  void dismissModal() override;
  std::optional<std::filesystem::path> runSavePanel(const SavePanelContent& panel) override;
  std::optional<std::filesystem::path> runOpenPanel(const OpenPanelContent& panel) override;
  void playAlertSound() override { ++alertSoundCount_; }

  // The answer of the next run that is not dismissed: a button's index, or none.
  void answerNext(std::optional<std::size_t> button);
  // Runs while the next alert is shown, before it answers.
  void whileNextShown(std::function<void()> action);

  // The answer of the next save panel: a location, or none (cancelled, also when none is
  // scripted).
  void answerNextSavePanel(std::optional<std::filesystem::path> location);
  // Every save panel shown so far, in order.
  const std::vector<SavePanelContent>& savePanels() const { return savePanels_; }

  // The answer of the next open panel: a location, or none (cancelled, also when none is
  // scripted).
  void answerNextOpenPanel(std::optional<std::filesystem::path> location);
  // Every open panel shown so far, in order.
  const std::vector<OpenPanelContent>& openPanels() const { return openPanels_; }

  // Every alert shown so far, in order.
  const std::vector<AlertContent>& shown() const { return shown_; }
  bool isShowing() const { return showing_; }
  // How many times the alert sound played.
  int alertSoundCount() const { return alertSoundCount_; }

 private:
  std::deque<std::optional<std::size_t>> answers_;
  std::deque<std::function<void()>> whileShown_;
  std::vector<AlertContent> shown_;
  std::deque<std::optional<std::filesystem::path>> savePanelAnswers_;
  std::vector<SavePanelContent> savePanels_;
  std::deque<std::optional<std::filesystem::path>> openPanelAnswers_;
  std::vector<OpenPanelContent> openPanels_;
  bool showing_ = false;
  bool dismissed_ = false;
  int alertSoundCount_ = 0;
};

}  // namespace lumaro::platform
