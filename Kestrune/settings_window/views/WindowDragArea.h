#pragma once

// An invisible strip by which the user drags the settings window (the sidebar's header holds
// one): it draws nothing, and a left press inside it asks its window to follow the pointer,
// which moves the window as the pointer moves and leaves it where it was after a click. A press
// while the widget has no window is dropped. Main thread only.

#include <QWidget>
#include <functional>

class QWindow;

namespace kestrune {

class WindowDragArea final : public QWidget {
 public:
  // Starts moving `window` with the pointer from the press being handled.
  using StartMove = std::function<void(QWindow& window)>;

  // The window system's own move.
  static void startSystemMove(QWindow& window);

  explicit WindowDragArea(QWidget* parent = nullptr, StartMove startMove = startSystemMove);

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  StartMove startMove_;
};

}  // namespace kestrune
