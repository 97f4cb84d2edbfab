#pragma once

// The mapping page's profile toolbar: a band in the control background holding a sideways row of
// chips (the base mapping, then the remote's other profiles), without indicators, and the
// save-as-profile button; below the band, over the top of the page's content, a 10-point fade
// while the content is scrolled, which takes no clicks. A chip edits its mapping; the button
// opens the save-as-profile sheet, which the toolbar presents window-modally while a creation is
// pending (Escape cancels, Return saves). The toolbar tells the window when it is shown and
// hidden, so that its reactions run only meanwhile, and follows the page's source. Main thread
// only.

#include <QAbstractButton>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/Signal.h"
#include "Kestrune/settings_window/views/MappingProfileToolbarPresenter.h"

class QDialog;
class QScrollArea;

namespace lumaro::viewkit {
class Button;
class Text;
}  // namespace lumaro::viewkit

namespace kestrune {

struct MappingPagePorts;

// A rounded-border text field of the mapping page (the profile name, the macro search), drawn
// in the colours of the appearance it is shown in.
class MappingTextField final : public QLineEdit {
 public:
  explicit MappingTextField(double fontSize, QWidget* parent = nullptr);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void applyAppearance();
};

// A capsule button of the toolbar: a chip (selected or not) or the row's plain button.
class MappingProfileCapsule final : public QAbstractButton {
 public:
  enum class Kind { chip, rowButton };
  MappingProfileCapsule(Kind kind, const std::string& title, bool selected,
                        QWidget* parent = nullptr);

  bool isSelected() const { return selected_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QFont titleFont() const;

  Kind kind_;
  bool selected_;
};

// The sheet's content for one creation: the title, the name field, the note with the scope
// rows, the source line and the Cancel and Save buttons.
class MappingSaveAsProfileSheet final : public QWidget {
 public:
  // The ports outlive the sheet.
  MappingSaveAsProfileSheet(MappingPagePorts& ports, ButtonMappingProfileCreation creation,
                            QWidget* parent = nullptr);

  const ButtonMappingProfileCreation& creation() const { return creation_; }
  const MappingSaveAsProfileSheetLayout& shown() const { return shown_; }
  MappingTextField* nameField() const { return name_; }
  QWidget* scopeGrid() const { return scopeGrid_; }
  lumaro::viewkit::Button* cancelButton() const { return cancel_; }
  lumaro::viewkit::Button* saveButton() const { return save_; }

  // Save, when offered; Cancel.
  void save();
  void cancel();

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void refresh();

  MappingPagePorts& ports_;
  const ButtonMappingProfileCreation creation_;
  MappingSaveAsProfileSheetLayout shown_;
  MappingTextField* name_ = nullptr;
  QWidget* scopeGrid_ = nullptr;
  lumaro::viewkit::Button* cancel_ = nullptr;
  lumaro::viewkit::Button* save_ = nullptr;
  lumaro::Subscription following_;
};

class MappingProfileToolbar final : public QWidget {
 public:
  // The ports outlive the toolbar.
  explicit MappingProfileToolbar(MappingPagePorts& ports, QWidget* parent = nullptr);
  ~MappingProfileToolbar() override;

  // ---- The parts, for tests ----
  const MappingProfileSelectorLayout& shown() const { return shown_; }
  const std::vector<MappingProfileCapsule*>& chips() const { return chips_; }
  // None while profiles are hidden.
  MappingProfileCapsule* saveAsButton() const { return saveAs_; }
  // The fade below the band; shown while the page's content is scrolled.
  QWidget* fade() const { return fade_.data(); }
  // The sheet while a creation is pending; none otherwise.
  QDialog* sheetDialog() const;
  MappingSaveAsProfileSheet* sheet() const { return sheet_.data(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void refresh();
  void rebuildSelector();
  void placeFade();
  void presentSheet();

  MappingPagePorts& ports_;
  MappingProfileSelectorLayout shown_;
  bool built_ = false;
  QScrollArea* chipRow_;
  QWidget* selector_;
  std::vector<MappingProfileCapsule*> chips_;
  MappingProfileCapsule* saveAs_ = nullptr;
  // Both live in the window, which may take them first.
  QPointer<QWidget> fade_;
  QPointer<QDialog> dialog_;
  QPointer<MappingSaveAsProfileSheet> sheet_;
  bool shownInWindow_ = false;
  lumaro::Subscription following_;
};

}  // namespace kestrune
