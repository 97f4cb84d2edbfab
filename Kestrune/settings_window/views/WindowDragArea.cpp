#include "Kestrune/settings_window/views/WindowDragArea.h"

#include <QMouseEvent>
#include <QWindow>

namespace kestrune {

void WindowDragArea::startSystemMove(QWindow& window) {
  window.startSystemMove();
}

WindowDragArea::WindowDragArea(QWidget* parent, StartMove startMove)
    : QWidget(parent), startMove_(std::move(startMove)) {}

void WindowDragArea::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QWidget::mousePressEvent(event);
    return;
  }
  event->accept();
  if (QWindow* window = this->window()->windowHandle()) {
    startMove_(*window);
  }
}

}  // namespace kestrune
