#pragma once

// Tooltips and accessibility labels. A tooltip is plain text, shown as written even when it
// looks like markup; the plain text stays readable from the widget. Main thread only.

#include <QString>
#include <string_view>

class QWidget;

namespace lumaro::viewkit {

void setPlainToolTip(QWidget* widget, std::string_view text);
// The text given to setPlainToolTip, empty when none was.
QString plainToolTip(const QWidget* widget);

void setAccessibilityLabel(QWidget* widget, std::string_view label);
QString accessibilityLabel(const QWidget* widget);
// The identifier by which automation finds an element; never shown or read.
void setAccessibilityIdentifier(QWidget* widget, std::string_view identifier);
QString accessibilityIdentifier(const QWidget* widget);
// The selected trait of an element.
void setAccessibilitySelected(QWidget* widget, bool selected);
bool isAccessibilitySelected(const QWidget* widget);
// The element's current value as assistive technologies read it ("Expanded"), and the hint that
// says what using it does.
void setAccessibilityValue(QWidget* widget, std::string_view value);
QString accessibilityValue(const QWidget* widget);
void setAccessibilityHint(QWidget* widget, std::string_view hint);
QString accessibilityHint(const QWidget* widget);
// An element left out of the accessibility tree (decorations).
void setAccessibilityHidden(QWidget* widget, bool hidden);
bool isAccessibilityHidden(const QWidget* widget);

QString toQString(std::string_view text);

}  // namespace lumaro::viewkit
