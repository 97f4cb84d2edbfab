#pragma once

// The settings window's content once onboarding is complete, over one SettingsView: the sidebar
// at its computed width on the sidebar background, a one-point hairline, and the page area with
// the selected section's page from its slot (SettingsPageSlots.h), on the page background, at
// least the view's minimum size, in the text store's locale. Showing the content is the view's
// appearing and hiding it its disappearing. After a will-change of the settings store, the
// coordinator, the pending Finder request or the view's own state, the content rebuilds from
// the view once, a main-queue turn later: the sidebar updates in place, a page whose instance
// stays is kept, and the about page's import task runs as its key changes. While the view asks
// for it, the custom-mapping permission alert is shown, modal to the window; Escape or closing
// it is its cancel. Made by the shell's root view with the view and dropped before it; main
// thread only.

#include <QImage>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

#include "Foundation/Signal.h"
#include "Foundation/dispatch/MainQueueScope.h"
#include "Kestrune/settings/AppIconCatalog.h"
#include "Kestrune/settings_window/views/SettingsPageSlots.h"
#include "Kestrune/settings_window/views/SettingsWindowContentPresenter.h"

class QMessageBox;

namespace kestrune {

class SettingsSidebar;
class SettingsView;

class SettingsWindowContent final : public QWidget {
 public:
  // The view, the icons and the slots outlive the content.
  SettingsWindowContent(SettingsView& view, const AppIconCatalog<QImage>& icons,
                        SettingsPageSlots& slots, QWidget* parent = nullptr);
  ~SettingsWindowContent() override;

  SettingsView& view() const { return view_; }
  SettingsSidebar& sidebar() const { return *sidebar_; }
  // The page shown now: a page frame, a mapping page, a supplemental page's host, or an empty
  // page.
  QWidget* page() const { return page_; }
  const SettingsPageSlotKey& pageKey() const { return pageKey_; }
  // The permission alert while it is shown.
  QMessageBox* permissionAlert() const;
  lumaro::Signal<>& rebuilt() { return rebuilt_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void scheduleRebuild();
  void rebuild(bool appearing);
  void showPage(const SettingsPageRoute& route, const SettingsPageSlotKey& key);
  QWidget* makePage(const SettingsPageRoute& route, const SettingsPageSlotKey& key);
  void followPermissionAlert();
  void runImportTask();

  SettingsView& view_;
  const AppIconCatalog<QImage>& icons_;
  SettingsPageSlots& slots_;
  SettingsSidebar* sidebar_;
  QWidget* pageArea_;
  QWidget* page_ = nullptr;
  SettingsPageSlotKey pageKey_;
  SettingsImportTaskTrigger importTask_;
  QPointer<QMessageBox> alert_;
  lumaro::Signal<> rebuilt_;
  bool shown_ = false;
  bool rebuildPending_ = false;
  std::vector<lumaro::Subscription> subscriptions_;
  // Last: what it queued for itself ends first.
  lumaro::MainQueueScope scope_;
};

}  // namespace kestrune
