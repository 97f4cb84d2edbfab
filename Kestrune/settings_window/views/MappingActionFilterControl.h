#pragma once

// The binding editor's filter chips: a 32-point strip, scrolling sideways without indicators,
// of one capsule chip per offered filter, 6 apart. The selected chip is filled with the accent
// and carries the selected state; the others are outlined. A tap on another chip selects its
// filter through the editors' requests (the binding editor asks the page to scroll); the selected
// chip does nothing. The strip follows its source's changes, touching only the chips that differ.
// Main thread only.

#include <QAbstractButton>
#include <QWidget>
#include <vector>

#include "Foundation/Signal.h"
#include "Kestrune/settings_window/ports/MappingEditorPorts.h"
#include "Kestrune/settings_window/views/MappingBindingEditorPresenter.h"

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
  // The ports outlive the strip.
  explicit MappingActionFilterControl(MappingEditorPorts& ports, QWidget* parent = nullptr);

  const std::vector<MappingFilterChipButton*>& chips() const { return chips_; }

 private:
  void refresh();

  MappingEditorPorts& ports_;
  QWidget* row_;
  std::vector<MappingFilterChipButton*> chips_;
  std::vector<MappingFilterChip> shown_;
  lumaro::Subscription following_;
};

}  // namespace kestrune
