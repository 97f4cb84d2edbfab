#pragma once

// The settings window's host of a supplemental page: asks the provider once for the page's
// widget and shows it, or an empty widget when the answer is no widget. The host's object name
// is the page's identity ("<page id>:<locale identifier>"); a new page or language is a new
// host. Main thread only.

#include <QWidget>

#include "Kestrune/settings_window/SupplementalSettingsIntegration.h"

namespace kestrune {

class SupplementalSettingsHostWidget final : public QWidget {
 public:
  SupplementalSettingsHostWidget(const SupplementalSettingsHostView& page, QWidget* parent);

  // The hosted widget: the provider's, or the empty one in its place.
  QWidget* hostedWidget() const { return hosted_; }

 private:
  QWidget* hosted_ = nullptr;
};

}  // namespace kestrune
