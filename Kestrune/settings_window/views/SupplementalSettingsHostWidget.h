#pragma once

// The settings window's host of a supplemental page: the widget the provider gave for the page,
// asked for once when the host is made. The host's object name is the page's identity
// ("<page id>:<locale identifier>"); a new page or language is a new host. Main thread only.

#include <QWidget>

#include "Kestrune/settings_window/SupplementalSettingsIntegration.h"

namespace kestrune {

class SupplementalSettingsHostWidget final : public QWidget {
 public:
  // Asks the provider for the page's widget and hosts it; none when the answer is no widget,
  // for which the window shows the about page instead.
  static SupplementalSettingsHostWidget* make(const SupplementalSettingsHostView& page,
                                              QWidget* parent);

  // The provider's widget.
  QWidget* hostedWidget() const { return hosted_; }

 private:
  SupplementalSettingsHostWidget(const SupplementalSettingsHostView& page, QWidget* hosted,
                                 QWidget* parent);

  QWidget* hosted_;
};

}  // namespace kestrune
