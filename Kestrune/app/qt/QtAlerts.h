#pragma once

// Modal alerts, the save and open panels and the alert sound over Qt Widgets: a message box with
// the alert's buttons in order (the first the default), the application's icon when it asks for it,
// and its accessory shown large under the message. Made after the Qt application object exists;
// main queue (the Qt event loop's thread) only.

#include "Platform/alerts/Alerts.h"

class QMessageBox;

namespace kestrune {

// Puts the message and the informative text on the box as plain text (Qt would guess rich text
// for the informative one otherwise).
void setPlainAlertTexts(QMessageBox& box, const lumaro::platform::AlertContent& alert);

class QtAlerts final : public lumaro::platform::Alerts {
 public:
  std::optional<std::size_t> runModal(const lumaro::platform::AlertContent& alert) override;
  void dismissModal() override;
  // A file dialog that saves, with the panel's title and prompt, offering the proposed name and
  // the allowed extensions, and a new folder only when the panel allows it.
  std::optional<std::filesystem::path> runSavePanel(
      const lumaro::platform::SavePanelContent& panel) override;
  // A file dialog that opens an existing file (or folder, when folders may be chosen), titled and
  // with the prompt on its accept button, listing the allowed types: an extension as "*.ext", a
  // content type ("type/subtype") as that type's file name patterns.
  std::optional<std::filesystem::path> runOpenPanel(
      const lumaro::platform::OpenPanelContent& panel) override;
  void playAlertSound() override;

 private:
  // The box of the run in progress; null between runs.
  QMessageBox* shown_ = nullptr;
  bool dismissed_ = false;
};

}  // namespace kestrune
