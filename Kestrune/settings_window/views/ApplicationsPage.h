#pragma once

// The applications page, over the page's ports. Main thread only; the page reads its source
// again whenever the source announces a change, and updates its widgets in place.
//
// `ApplicationListRow`: one profile's row: its icon at 22 points, its name on one line cut in the
// middle over its focus and scroll status on one line cut at the tail; on a faint rounded
// rectangle, tinted and outlined in the accent colour when it is the profile shown.
//
// `ApplicationListPanel`: on a glass panel, the list's title, a row per profile in stored order
// (a press shows that profile and ends a running shortcut capture) and the add button.
//
// `ApplicationEmptyPanel`: on a glass panel, the empty title, its hint and the prominent add
// button.
//
// `ApplicationsPageContent`: the empty panel while there is no profile; otherwise the list panel,
// 246 points wide, beside the detail panel. Both add buttons run the application chooser and
// show the profile it answers.

#include <QImage>
#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/Signal.h"
#include "Foundation/Uuid.h"
#include "Kestrune/settings_window/ports/ApplicationsPagePorts.h"
#include "Kestrune/settings_window/views/ProfileSelectionButton.h"
#include "Kestrune/settings_window/views/SettingsPageSlots.h"

namespace lumaro::viewkit {
class Button;
class Text;
}  // namespace lumaro::viewkit

namespace kestrune {

class ApplicationDetailPanel;
class ApplicationDetailPanelSlots;
class TranscriptApplicationIconView;

class ApplicationListRow final : public SelectionTile {
 public:
  explicit ApplicationListRow(QWidget* parent = nullptr);

  // The icon's pixels; none shows the placeholder.
  void setRow(const std::string& name, const std::string& status, std::optional<QImage> icon,
              bool selected);
  TranscriptApplicationIconView* icon() const { return icon_; }
  lumaro::viewkit::Text* name() const { return name_; }
  lumaro::viewkit::Text* status() const { return status_; }

 private:
  TranscriptApplicationIconView* icon_;
  lumaro::viewkit::Text* name_;
  lumaro::viewkit::Text* status_;
};

class ApplicationListPanel final : public QWidget {
 public:
  // The ports outlive the panel.
  explicit ApplicationListPanel(ApplicationsPagePorts& ports, QWidget* parent = nullptr);

  void refresh();

  // One per profile, in stored order.
  const std::vector<ApplicationListRow*>& rows() const { return rows_; }
  lumaro::viewkit::Button* addButton() const { return add_; }

 private:
  ApplicationsPagePorts& ports_;
  QWidget* list_;
  std::vector<ApplicationListRow*> rows_;
  std::vector<lumaro::Uuid> ids_;
  lumaro::viewkit::Button* add_;
};

class ApplicationEmptyPanel final : public QWidget {
 public:
  // The ports outlive the panel.
  explicit ApplicationEmptyPanel(ApplicationsPagePorts& ports, QWidget* parent = nullptr);

  lumaro::viewkit::Button* addButton() const { return add_; }

 private:
  lumaro::viewkit::Button* add_;
};

class ApplicationsPageContent final : public QWidget {
 public:
  // The ports and the slots outlive the content.
  ApplicationsPageContent(ApplicationsPagePorts& ports, ApplicationDetailPanelSlots& slots,
                          QWidget* parent = nullptr);

  void refresh();

  ApplicationEmptyPanel* emptyPanel() const { return empty_; }
  // The list beside the detail.
  QWidget* listAndDetail() const { return listAndDetail_; }
  ApplicationListPanel* listPanel() const { return list_; }
  ApplicationDetailPanel* detailPanel() const { return detail_; }

 private:
  ApplicationsPagePorts& ports_;
  ApplicationEmptyPanel* empty_;
  QWidget* listAndDetail_;
  ApplicationListPanel* list_;
  ApplicationDetailPanel* detail_;
  lumaro::Subscription following_;
};

// The page's title over its subtitle as the header, and the content above, for the window's
// frame.
SettingsFramedPage makeApplicationsPage(ApplicationsPagePorts& ports,
                                        ApplicationDetailPanelSlots& slots);

}  // namespace kestrune
