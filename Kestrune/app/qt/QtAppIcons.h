#pragma once

// The application icons over Qt: the catalogue loaded from the resource folder's "AppIcons"
// PNG files, the icon drawn at a fraction of its canvas, and the applier that makes an image the
// icon of the application and of each of its windows. Main thread only.

#include <QImage>
#include <filesystem>
#include <memory>

#include "Kestrune/app/AppIconController.h"
#include "Kestrune/settings/AppIconCatalog.h"

namespace kestrune {

using QtAppIconController = AppIconController<QImage>;

// A transparent canvas of the image's size with the whole image drawn on it at the clamped
// scale, centred; the image itself at a scale of 1 or more.
QImage applicationIconImage(const QImage& image, double contentScale);

// The catalogue of "<resource folder>/AppIcons/*.png". Without a standard image it takes the
// application's current icon, else an empty 512 × 512 one.
AppIconCatalog<QImage> liveAppIconCatalog(const std::filesystem::path& resourceFolder);

// Makes the image the application's icon and every top-level window's.
void applyApplicationIconImage(const QImage& image);

// The controller over the live catalogue with the applier above.
std::unique_ptr<QtAppIconController> makeAppIconController(
    const std::filesystem::path& resourceFolder);

}  // namespace kestrune
