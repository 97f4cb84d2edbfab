#pragma once

// What the settings pages put into the window's page area, one named slot per page. The window
// asks a slot when its page is made afresh (another section, another mapping page, the window
// content made anew) and drops what it got with the page; between those, the page follows the
// window through the context's `rebuilt` signal. A framed page gives its header and content,
// which the window puts in the page frame with the page's padding; the mapping pages frame
// themselves. A slot not filled yet gives an empty page. Main thread only.

#include "Foundation/Signal.h"
#include "Kestrune/settings_window/views/SettingsWindowContentPresenter.h"

class QImage;
class QWidget;

namespace kestrune {

template <class Image>
class AppIconCatalog;
class SettingsView;
struct SettingsWindowPorts;

struct SettingsPageContext {
  SettingsView& view;
  // Raised after each rebuild of the window content from the view.
  lumaro::Signal<>& rebuilt;
  // The application icons the window shows.
  const AppIconCatalog<QImage>& icons;
  // The view's ports, which a page family reads in place of the view once it has its own.
  SettingsWindowPorts& ports;
};

// A framed page's parts; an absent part leaves its place in the frame empty.
struct SettingsFramedPage {
  QWidget* header = nullptr;
  QWidget* content = nullptr;
};

class SettingsPageSlots {
 public:
  virtual ~SettingsPageSlots() = default;

  // Framed with padding 22.
  virtual SettingsFramedPage connectionPage(SettingsPageContext&) { return {}; }
  // The whole page, without the frame; each variant is a page of its own.
  virtual QWidget* mappingPage(SettingsPageContext&, SettingsMappingPageVariant) { return nullptr; }
  // Framed with padding 22.
  virtual SettingsFramedPage applicationsPage(SettingsPageContext&) { return {}; }
  virtual SettingsFramedPage statisticsPage(SettingsPageContext&) { return {}; }
  virtual SettingsFramedPage transcriptHistoryPage(SettingsPageContext&) { return {}; }
  // Framed with padding 28; also shown for "permissions" and the sections routed to it.
  virtual SettingsFramedPage aboutPage(SettingsPageContext&) { return {}; }
};

}  // namespace kestrune
