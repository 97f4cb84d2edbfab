#pragma once

// Parts the binding editor panel and its inline shortcut editor share: their fixed form, a
// rounded fill behind a group of controls, the settings window's standard button, and emptying a
// part before it is built again. Main thread only.

#include <QWidget>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "ViewKit/Color.h"

namespace lumaro::viewkit {
class Button;
class Text;
}  // namespace lumaro::viewkit

namespace kestrune {

class LocalizationStore;
class SettingsVisualRenderingPolicy;

// The panel's form, in points.
struct MappingEditorPanelMetrics {
  static constexpr double spacing = 14;
  static constexpr double headerSpacing = 10;
  static constexpr double buttonSymbolSize = 16;
  static constexpr double buttonNameSize = 18;
  static constexpr double triggerChipSize = 14;
  static constexpr double triggerChipOpacity = 0.12;
  static constexpr double switchFontSize = 15;
  static constexpr double switchCornerRadius = 10;
  static constexpr double switchFillOpacity = 0.09;
  static constexpr double editorSpacing = 16;
  static constexpr double applicationPickerCornerRadius = 10;
  static constexpr double applicationPickerFillOpacity = 0.035;
  static constexpr double footnoteSize = 12;
  static constexpr double groupTitleSize = 14;
  static constexpr double smallControlSize = 12;
  static constexpr double inputFocusSpacing = 10;
  static constexpr double adaptationHintSpacing = 4;
};

// The inline shortcut editor's form, in points.
struct InlineShortcutEditorMetrics {
  static constexpr double spacing = 10;
  static constexpr double inset = 12;
  static constexpr double cornerRadius = 10;
  static constexpr double fillOpacity = 0.035;
  static constexpr double recordingRowCornerRadius = 9;
  static constexpr double editingSpacing = 12;
  static constexpr double fieldCornerRadius = 9;
  static constexpr double fieldMinimumHeight = 42;
};

// A rounded rectangle with continuous corners, filled, under its children.
class RoundedFill : public QWidget {
 public:
  RoundedFill(lumaro::viewkit::ColorSpec fill, double cornerRadius, QWidget* parent = nullptr);
  // A capsule: the radius follows the height.
  static RoundedFill* capsule(lumaro::viewkit::ColorSpec fill, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  lumaro::viewkit::ColorSpec fill_;
  // None: a capsule.
  std::optional<double> cornerRadius_;
};

// A standard (bordered) button of the settings window titled in the font size.
lumaro::viewkit::Button* standardBindingEditorButton(
    const std::string& title, const SettingsVisualRenderingPolicy& renderingPolicy,
    QWidget* parent = nullptr, double fontSize = 13);

// The shortcut editors' recording row: the keyboard and the recording prompt, 13 pt semibold in
// the accent colour, and Cancel, 12 in on a rounded rectangle tinted with the accent. Its Cancel
// button is handed out.
RoundedFill* shortcutRecordingRow(const LocalizationStore& texts,
                                  const SettingsVisualRenderingPolicy& renderingPolicy,
                                  lumaro::viewkit::Button*& cancel, QWidget* parent);

// The shortcut editors' field: the symbol and the title at 16 pt semibold, green and primary
// while a shortcut is stored, else secondary, on a rounded quaternary fill at least 42 high. Its
// title is handed out.
RoundedFill* shortcutField(std::string_view symbol, const std::string& title, bool hasShortcut,
                           lumaro::viewkit::Text*& titleText, QWidget* parent);

// Takes every widget and layout item out of the widget's layout (which stays); the widgets go
// once whatever runs in them has returned, except those kept, which stay the widget's children,
// shown, out of the layout (so that a kept field keeps its focus and caret).
void clearChildren(QWidget* widget, std::initializer_list<const QWidget*> kept = {});

}  // namespace kestrune
