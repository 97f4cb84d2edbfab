#pragma once

// The settings window's sidebar column on the sidebar background: a strip by which the window is
// dragged, the header with the application's icon, name and version, the scrolling list of
// section entries, and the statistics entry alone at the bottom under a hairline. It shows what
// its presenter decided (SettingsSidebarPresenter.h) and reports a click on an entry; the window
// sets its width. Main thread only.

#include <QImage>
#include <QWidget>
#include <functional>
#include <vector>

#include "Kestrune/settings_window/views/SettingsSidebarPresenter.h"

namespace lumaro::viewkit {
class HoverAnimator;
class ScrollView;
class SymbolImage;
class Text;
}  // namespace lumaro::viewkit

namespace kestrune {

// Measures with the system font's metrics: a line's typographic width.
class FontMetricsSidebarMeasurer final : public SidebarTextMeasurer {
 public:
  double lineWidth(std::string_view line, double size,
                   lumaro::viewkit::FontWeight weight) const override;
};

// One entry: the section's symbol and its title (which wraps, the entry growing taller than
// its 40 points), on a rounded background whose colours follow the selection and, easing over
// 0.12 s (at once under reduced motion), the pointer's hover. A click runs the action.
class SettingsSidebarButton final : public QWidget {
 public:
  SettingsSidebarButton(const SettingsSidebarEntry& entry, std::function<void()> action,
                        QWidget* parent = nullptr);

  void setEntry(const SettingsSidebarEntry& entry);
  const SettingsSidebarEntry& entry() const { return entry_; }
  bool isHovered() const;
  // The look of the entry's state as it settles (the hover's easing aside).
  SidebarEntryLook look() const;
  lumaro::viewkit::HoverAnimator& hover() const { return *hover_; }
  lumaro::viewkit::Text& titleText() const { return *title_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void applyColours();

  SettingsSidebarEntry entry_;
  std::function<void()> action_;
  lumaro::viewkit::SymbolImage* symbol_;
  lumaro::viewkit::Text* title_;
  lumaro::viewkit::HoverAnimator* hover_;
  bool pressed_ = false;
};

class SettingsSidebar final : public QWidget {
 public:
  using Select = std::function<void(const SettingsSection&)>;

  explicit SettingsSidebar(Select select, QWidget* parent = nullptr);

  // Shows the entries, version and icon. Entries of the same sections are updated in place, so
  // their hover and the list's scroll position stay.
  void setContent(const SettingsSidebarContent& content, const QImage& icon);

  // The list's entries in order, then the bottom entry when there is one.
  std::vector<SettingsSidebarButton*> buttons() const;
  SettingsSidebarButton* button(const SettingsSection& section) const;
  // The bottom entry's holder (with the hairline over it); none without statistics.
  QWidget* bottomHolder() const;
  QString versionText() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  class Header;
  class BottomHolder;

  void showEntries(const SettingsSidebarContent& content);
  SettingsSidebarButton* makeButton(const SettingsSidebarEntry& entry, QWidget* parent);

  Select select_;
  Header* header_;
  lumaro::viewkit::ScrollView* list_;
  QWidget* listColumn_;
  BottomHolder* bottom_;
  std::vector<SettingsSidebarButton*> listButtons_;
  SettingsSidebarButton* bottomButton_ = nullptr;
};

}  // namespace kestrune
