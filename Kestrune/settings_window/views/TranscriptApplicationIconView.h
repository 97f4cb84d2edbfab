#pragma once

// The icon of the application a transcript or recording was made in, as the history's rows
// and application switcher show it: the installed application's icon scaled to fit a square
// frame, or, when there is none, the "app.fill" symbol in the secondary style on a faint rounded
// square. The pixels are read from the icon the workspace names (an image file or an icon of
// the desktop's theme) once and kept in `TranscriptApplicationIconImages`, which keeps only
// icons it could read, so an application installed later shows at the next rebuild. The views'
// root owns the images; the view is hidden from accessibility. The applications page's rows show
// the same frame over pixels they read afresh at each rebuild. Main thread only.

#include <QImage>
#include <QWidget>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/workspace/ApplicationBundle.h"

namespace kestrune {

class TranscriptApplicationIconCache;

// The pixels of an icon the workspace names: the image file read, or the theme's icon drawn;
// a null image when there is none.
QImage applicationIconPixels(const lumaro::platform::ApplicationIcon& icon);

class TranscriptApplicationIconImages final {
 public:
  // The icon cache outlives the images.
  explicit TranscriptApplicationIconImages(const TranscriptApplicationIconCache& icons)
      : icons_(icons) {}
  TranscriptApplicationIconImages(const TranscriptApplicationIconImages&) = delete;
  TranscriptApplicationIconImages& operator=(const TranscriptApplicationIconImages&) = delete;

  // The installed application's icon; none for an empty identifier, an application that is
  // not installed, or an icon that cannot be read.
  std::optional<QImage> image(std::string_view bundleIdentifier);

 private:
  const TranscriptApplicationIconCache& icons_;
  // By "file:<path>" or "theme:<name>".
  std::map<std::string, QImage, std::less<>> images_;
};

class TranscriptApplicationIconView final : public QWidget {
 public:
  // `size` × `size` points; the images outlive the view.
  TranscriptApplicationIconView(TranscriptApplicationIconImages& images,
                                const std::string& bundleIdentifier, double size,
                                QWidget* parent = nullptr);
  // The same frame over pixels read by the caller; none shows the placeholder.
  TranscriptApplicationIconView(std::optional<QImage> image, double size,
                                QWidget* parent = nullptr);

  void setImage(std::optional<QImage> image);

  bool showsPlaceholder() const { return !image_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double size_;
  std::optional<QImage> image_;
};

}  // namespace kestrune
