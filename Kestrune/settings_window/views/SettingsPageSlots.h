#pragma once

// What the settings pages put into the window's page area, one named slot per page. The window
// asks a slot when its page is made afresh (another section, another mapping page, the window
// content made anew) and drops what it got with the page; between those, the page follows its
// own family's source through the window's ports. A framed page gives its header and content,
// which the window puts in the page frame with the page's padding; the mapping pages frame
// themselves. A slot not filled yet gives an empty page. Main thread only.

#include "Kestrune/settings_window/views/SettingsWindowContentPresenter.h"

class QImage;
class QWidget;

namespace kestrune {

template <class Image>
class AppIconCatalog;
struct SettingsWindowPorts;

// A framed page's parts; an absent part leaves its place in the frame empty.
struct SettingsFramedPage {
  QWidget* header = nullptr;
  QWidget* content = nullptr;
};

class SettingsPageSlots {
 public:
  virtual ~SettingsPageSlots() = default;

  // Framed with padding 22.
  virtual SettingsFramedPage connectionPage(SettingsWindowPorts&) { return {}; }
  // The whole page, without the frame; each variant is a page of its own.
  virtual QWidget* mappingPage(SettingsWindowPorts&, SettingsMappingPageVariant) { return nullptr; }
  // Framed with padding 22.
  virtual SettingsFramedPage applicationsPage(SettingsWindowPorts&) { return {}; }
  virtual SettingsFramedPage statisticsPage(SettingsWindowPorts&) { return {}; }
  virtual SettingsFramedPage transcriptHistoryPage(SettingsWindowPorts&) { return {}; }
  // Framed with padding 28; also shown for "permissions" and the sections routed to it. `icons`:
  // the application icons the window shows.
  virtual SettingsFramedPage aboutPage(SettingsWindowPorts&,
                                       const AppIconCatalog<QImage>& /*icons*/) {
    return {};
  }
};

}  // namespace kestrune
