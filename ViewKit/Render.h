#pragma once

// Renders a widget off screen into an image, for screenshots and the tests that look at views.
// The widget is laid out at its current (or given) size, shown without a window on the screen,
// and painted with its children and effects, as it stands when shown: no timer runs meanwhile,
// so the same widget gives the same image however busy the machine is. Main thread only.

#include <QImage>
#include <filesystem>

class QWidget;

namespace lumaro::viewkit {

// The widget painted over `background` (transparent by default) at `scale` pixels per point.
QImage renderWidget(QWidget* widget, double scale = 2.0,
                    const QColor& background = QColor(0, 0, 0, 0));
// Writes PNG; false when the file cannot be written.
bool writePng(const QImage& image, const std::filesystem::path& path);

}  // namespace lumaro::viewkit
