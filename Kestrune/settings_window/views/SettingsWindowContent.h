#pragma once

// The settings window's content once onboarding is complete, over the window's ports: the
// sidebar at its computed width on the sidebar background, a one-point hairline, and the page
// area with the selected section's page from its slot (SettingsPageSlots.h), on the page
// background, at least the minimum size the window's source gives, in the text store's locale.
// Showing the content is its appearing and hiding it its disappearing, both told as requests. On
// each change the window's source announces, the sidebar updates in place, the page is made
// afresh only when its slot (the route and the selected remote's model) changes, and the about
// page's import task runs as its key changes; a page in between follows its own family's source.
// While the source asks for it, the custom-mapping permission alert is shown, modal to the
// window; Escape or closing it is its cancel. Made by the shell's root view with the settings
// view whose ports it takes, and dropped before it; main thread only.

#include <QImage>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

#include "Foundation/Signal.h"
#include "Foundation/dispatch/MainQueueScope.h"
#include "Kestrune/settings/AppIconCatalog.h"
#include "Kestrune/settings_window/views/SettingsPageSlots.h"
#include "Kestrune/settings_window/views/SettingsWindowContentPresenter.h"

class QMessageBox;

namespace kestrune {

class SettingsSidebar;
struct SettingsWindowPorts;
struct WindowPagePorts;

class SettingsWindowContent final : public QWidget {
 public:
  // The ports, the icons and the slots outlive the content.
  SettingsWindowContent(SettingsWindowPorts& ports, const AppIconCatalog<QImage>& icons,
                        SettingsPageSlots& slots, QWidget* parent = nullptr);
  ~SettingsWindowContent() override;

  SettingsSidebar& sidebar() const { return *sidebar_; }
  // The page shown now: a page frame, a mapping page, a supplemental page's host, or an empty
  // page.
  QWidget* page() const { return page_; }
  const SettingsPageSlotKey& pageKey() const { return pageKey_; }
  // The permission alert while it is shown.
  QMessageBox* permissionAlert() const;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void refresh(bool appearing);
  void showPage(const SettingsPageRoute& route, const SettingsPageSlotKey& key);
  QWidget* makePage(const SettingsPageRoute& route, const SettingsPageSlotKey& key);
  void followPermissionAlert();
  void runImportTask();

  SettingsWindowPorts& ports_;
  WindowPagePorts& window_;
  const AppIconCatalog<QImage>& icons_;
  SettingsPageSlots& slots_;
  SettingsSidebar* sidebar_;
  QWidget* pageArea_;
  QWidget* page_ = nullptr;
  SettingsPageSlotKey pageKey_;
  SettingsImportTaskTrigger importTask_;
  QPointer<QMessageBox> alert_;
  bool shown_ = false;
  lumaro::Subscription changed_;
  // Last: what it queued for itself ends first.
  lumaro::MainQueueScope scope_;
};

}  // namespace kestrune
