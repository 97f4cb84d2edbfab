#pragma once

// The remote's photo on the mapping canvas, and the images it draws from. The images are read
// from the resource bundle once, on first use, and kept; a model without a photo of its own
// shows the RC003 photo, and a missing or unreadable file shows a placeholder with the text
// "remote.photo.missing". Main thread only.

#include <QImage>
#include <QWidget>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "Kestrune/remote_profiles/XiaomiRemoteModel.h"
#include "Platform/bundle/ResourceBundle.h"

namespace kestrune {

class TextLookup;

// The photos by resource name. One per application, owned by whoever builds the settings
// window and shared by its canvases.
class MappingRemoteImageResource final {
 public:
  // Resolved again for every catalogue entry while loading.
  using BundleResolver = std::function<lumaro::platform::ResourceBundle()>;

  explicit MappingRemoteImageResource(BundleResolver resolveBundle);

  // Loads on first use: for each catalogue entry in order, "<photoResource>.png" from the
  // bundle; entries whose file is missing or unreadable are skipped without a message.
  const std::map<std::string, QImage>& images();

 private:
  BundleResolver resolveBundle_;
  std::optional<std::map<std::string, QImage>> images_;
};

// Draws the photo in the 251 × 510 box (filling it, aspect kept, not cut at the box) with the
// layer clipped to a rounded rectangle over the whole canvas; or the placeholder in the box.
class MappingRemotePhoto final : public QWidget {
 public:
  MappingRemotePhoto(MappingRemoteImageResource& images, const TextLookup& texts,
                     QWidget* parent = nullptr);

  void setModel(std::optional<XiaomiRemoteModel> model);
  // The photo box and the canvas area, in this widget's coordinates.
  void setGeometryOfPhoto(const QRectF& photoBox, const QRectF& canvasArea);

  bool showsPlaceholder() const;
  const std::string& resourceName() const { return resourceName_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  MappingRemoteImageResource& images_;
  const TextLookup& texts_;
  std::string resourceName_;
  QRectF photoBox_;
  QRectF canvasArea_;
};

}  // namespace kestrune
