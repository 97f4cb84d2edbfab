#pragma once

// The status item's icon as pixels: the state's image from the resources (else its symbol),
// coloured by the panel's text colour as a template or filled with its warning tint (the shape
// keeps its coverage and takes the colour), dimmed for the disconnected look, at the item's
// alpha. Main thread only.

#include <QColor>
#include <QImage>
#include <filesystem>
#include <optional>

#include "Kestrune/app/StatusItemPresentation.h"

namespace kestrune {

// None when the state has neither an image nor a symbol to draw.
std::optional<QImage> statusItemIcon(StatusItemPresentation presentation,
                                     const std::optional<std::filesystem::path>& resourceFolder,
                                     double alpha, const QColor& templateColor,
                                     double devicePixelRatio);

}  // namespace kestrune
