#include "ViewKit/Environment.h"

#include <QVariant>
#include <QWidget>

Q_DECLARE_METATYPE(lumaro::viewkit::Environment)

namespace lumaro::viewkit {

namespace {
constexpr const char* kProperty = "lumaro.viewkit.environment";
}

void setEnvironment(QWidget* widget, const Environment& environment) {
  widget->setProperty(kProperty, QVariant::fromValue(environment));
  widget->update();
  for (QWidget* child : widget->findChildren<QWidget*>()) {
    child->update();
  }
}

Environment environment(const QWidget* widget) {
  for (const QWidget* current = widget; current != nullptr; current = current->parentWidget()) {
    const QVariant value = current->property(kProperty);
    if (value.isValid()) {
      return value.value<Environment>();
    }
  }
  return Environment{};
}

}  // namespace lumaro::viewkit
