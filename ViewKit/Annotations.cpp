#include "ViewKit/Annotations.h"

#include <QVariant>
#include <QWidget>

namespace lumaro::viewkit {

namespace {
constexpr const char* kToolTip = "lumaro.viewkit.plainToolTip";
constexpr const char* kSelected = "lumaro.viewkit.accessibilitySelected";
constexpr const char* kHidden = "lumaro.viewkit.accessibilityHidden";
constexpr const char* kIdentifier = "lumaro.viewkit.accessibilityIdentifier";
constexpr const char* kValue = "lumaro.viewkit.accessibilityValue";
}  // namespace

QString toQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

void setPlainToolTip(QWidget* widget, std::string_view text) {
  const QString plain = toQString(text);
  widget->setProperty(kToolTip, plain);
  // Escaped inside an explicit rich-text block, so that Qt never reads the text as markup.
  widget->setToolTip(
      plain.isEmpty()
          ? QString()
          : QStringLiteral("<p style='white-space:pre'>%1</p>").arg(plain.toHtmlEscaped()));
}

QString plainToolTip(const QWidget* widget) {
  return widget->property(kToolTip).toString();
}

void setAccessibilityLabel(QWidget* widget, std::string_view label) {
  widget->setAccessibleName(toQString(label));
}

QString accessibilityLabel(const QWidget* widget) {
  return widget->accessibleName();
}

void setAccessibilityIdentifier(QWidget* widget, std::string_view identifier) {
  widget->setProperty(kIdentifier, toQString(identifier));
}

QString accessibilityIdentifier(const QWidget* widget) {
  return widget->property(kIdentifier).toString();
}

void setAccessibilitySelected(QWidget* widget, bool selected) {
  widget->setProperty(kSelected, selected);
}

bool isAccessibilitySelected(const QWidget* widget) {
  return widget->property(kSelected).toBool();
}

void setAccessibilityValue(QWidget* widget, std::string_view value) {
  widget->setProperty(kValue, toQString(value));
}

QString accessibilityValue(const QWidget* widget) {
  return widget->property(kValue).toString();
}

void setAccessibilityHint(QWidget* widget, std::string_view hint) {
  widget->setAccessibleDescription(toQString(hint));
}

QString accessibilityHint(const QWidget* widget) {
  return widget->accessibleDescription();
}

void setAccessibilityHidden(QWidget* widget, bool hidden) {
  widget->setProperty(kHidden, hidden);
}

bool isAccessibilityHidden(const QWidget* widget) {
  return widget->property(kHidden).toBool();
}

}  // namespace lumaro::viewkit
