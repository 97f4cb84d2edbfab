#pragma once

// The binding editor's filter chips: a 32-point strip, scrolling sideways without indicators,
// of one capsule chip per offered filter, 6 apart. The selected chip is filled with the accent
// and carries the selected state; the others are outlined. A tap on another chip selects its
// filter through the window's binding editor (which asks the page to scroll); the selected chip
// does nothing. The strip follows the window through the context's `rebuilt` signal. Main thread
// only.

#include <QAbstractButton>
#include <QWidget>
#include <vector>

#include "Foundation/Signal.h"
#include "Kestrune/settings_window/views/MappingBindingEditorPresenter.h"
#include "Kestrune/settings_window/views/SettingsPageSlots.h"

namespace kestrune {

class MappingFilterChipButton final : public QAbstractButton {
 public:
  explicit MappingFilterChipButton(QWidget* parent = nullptr);
  void setChip(const MappingFilterChip& chip, const std::string& title);
  const MappingFilterChip& chip() const { return chip_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  MappingFilterChip chip_;
};

class MappingActionFilterControl final : public QWidget {
 public:
  // The context's view and signal outlive the strip; the context is copied.
  explicit MappingActionFilterControl(SettingsPageContext& context, QWidget* parent = nullptr);

  const std::vector<MappingFilterChipButton*>& chips() const { return chips_; }

 private:
  void refresh();

  SettingsPageContext context_;
  QWidget* row_;
  std::vector<MappingFilterChipButton*> chips_;
  std::vector<MappingFilterChip> shown_;
  lumaro::Subscription following_;
};

}  // namespace kestrune
