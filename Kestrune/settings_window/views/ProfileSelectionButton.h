#pragma once

// Selectable tiles of the settings pages: a plain button drawn as a rounded rectangle, filled
// and outlined as its look says for the selected and the unselected state, whose laid-out content
// never takes a click from it; and the profile selection row built on it, which names one custom
// application (a check mark when selected, else the application symbol, then the name on one
// line). To accessibility the tile carries its selected state. Main thread only.

#include <QAbstractButton>
#include <optional>
#include <string>

#include "ViewKit/Color.h"

namespace lumaro::viewkit {
class SymbolImage;
class Text;
}  // namespace lumaro::viewkit

namespace kestrune {

struct SelectionTileLook {
  lumaro::viewkit::ColorSpec selectedFill;
  lumaro::viewkit::ColorSpec fill;
  std::optional<lumaro::viewkit::ColorSpec> selectedStroke;
  std::optional<lumaro::viewkit::ColorSpec> stroke;
  double cornerRadius = 8;
};

class SelectionTile : public QAbstractButton {
 public:
  SelectionTile(SelectionTileLook look, QWidget* parent = nullptr);

  void setSelected(bool selected);
  bool isSelected() const { return selected_; }
  // Content added to the tile after this call lets clicks through to it.
  void letClicksThrough(QWidget* content);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  SelectionTileLook look_;
  bool selected_ = false;
};

// The profile selection row's fill and outline, which the applications page's focus options
// share.
SelectionTileLook profileSelectionLook();

class ProfileSelectionButton final : public SelectionTile {
 public:
  explicit ProfileSelectionButton(QWidget* parent = nullptr);

  void setProfile(const std::string& displayName, bool selected);
  lumaro::viewkit::SymbolImage* symbol() const { return symbol_; }
  lumaro::viewkit::Text* name() const { return name_; }

 private:
  lumaro::viewkit::SymbolImage* symbol_;
  lumaro::viewkit::Text* name_;
};

}  // namespace kestrune
