#pragma once

// Helpers of the remote profile view tests: showing a widget off screen, clicking a point of
// a widget as the pointer would, and the string table the views read.

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include "Kestrune/theme/K4T4TTheme.h"
#include "ViewKit/Environment.h"
#include "tests/support/TestTextTable.h"

namespace kestrune::test {

inline void showOffscreen(
    QWidget* widget, lumaro::viewkit::Appearance appearance = lumaro::viewkit::Appearance::light,
    bool reduceMotion = false) {
  lumaro::viewkit::setEnvironment(widget, {appearance, K4T4TTheme::accent, reduceMotion});
  widget->show();  // on the offscreen platform: a window without a screen
  QApplication::processEvents();
}

// Clicks `point` of `widget` (its centre by default) through the top-level window, so that
// the widget under the pointer receives it as a real click would.
inline void clickAt(QWidget* widget, QPoint point) {
  QWidget* window = widget->window();
  const QPoint inWindow = widget->mapTo(window, point);
  QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, inWindow);
  QApplication::processEvents();
}
inline void click(QWidget* widget) {
  clickAt(widget, widget->rect().center());
}

// The descendant of that name and type. The widgets have no meta-object of their own, so
// QObject::findChild cannot tell their types apart.
template <typename T>
T* findPart(const QWidget* root, const char* name) {
  for (QWidget* child : root->findChildren<QWidget*>(QString::fromUtf8(name))) {
    if (auto* typed = dynamic_cast<T*>(child)) {
      return typed;
    }
  }
  return nullptr;
}

inline TestTextTable viewTexts() {
  return {
      {"remote.card.status.connected", "Connected"},
      {"remote.card.status.disconnected", "Not connected"},
      {"remote.card.status.checking", "Checking…"},
      {"remote.card.status.confirming", "Confirming…"},
      {"remote.card.status.buttons_failed", "Buttons unavailable"},
      {"remote.card.status.voice_failed", "Voice unavailable"},
      {"remote.card.status.device_failed", "Remote unavailable"},
      {"remote.card.status.connecting", "Connecting…"},
      {"remote.card.status.not_found", "Not found"},
      {"remote.card.status.paused", "Paused"},
      {"remote.card.status.cancelled", "Cancelled"},
      {"trigger.single_click", "Single Click"},
      {"trigger.double_click", "Double Click"},
      {"trigger.long_press", "Long Press"},
      {"button_mapping.binding.inherited", "Inherited"},
      {"button_mapping.voice_button.title", "Voice Button"},
      {"button_mapping.voice_button.fixed", "Fixed"},
      {"button_mapping.voice_button.detail",
       "Hold to talk; the voice button always starts voice input."},
      {"remote.photo.missing", "Photo unavailable"},
      {"remote.button.full.power", "Power"},
      {"remote.button.full.up", "Up"},
      {"remote.button.full.left", "Left"},
      {"remote.button.full.ok", "OK"},
      {"remote.button.full.right", "Right"},
      {"remote.button.full.down", "Down"},
      {"remote.button.full.back", "Back"},
      {"remote.button.full.volume_up", "Volume Up"},
      {"remote.button.full.home", "Home"},
      {"remote.button.full.volume_down", "Volume Down"},
      {"remote.button.full.menu", "Menu"},
      {"remote.button.full.tv", "TV"},
  };
}

}  // namespace kestrune::test
