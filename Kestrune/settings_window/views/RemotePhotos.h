#pragma once

// The two pictures of a remote on the settings pages, placed by the caller in the frame it gives
// them (82 × 166 points on the connection page). Main thread only.
//
// `RemoteCatalogPhoto`: the product photo of a known remote model, "<resourceName>.png" from the
// resource bundle, read when the photo is built and again whenever it is given a name; nothing
// is kept between photos. The image keeps its aspect ratio and fills the frame, reaching past
// it rather than being cut. A missing or unreadable file shows a placeholder: a rounded
// rectangle in the faint fill with the text "remote.photo.missing" centred over it.
//
// `UnrecognizedRemotePhoto`: the placeholder of a remote without a photo, a question mark in a
// circle over the text "remote.device.model.unrecognized" in a rounded rectangle.
//
// `ChromecastConnectionPhoto`: the Chromecast voice remote, "ChromecastK4T4TPhoto.png" from the
// resource bundle, read when the photo is made, fitted into a fixed 85 × 180 points with its
// aspect ratio kept and a soft shadow under it. A missing or unreadable file shows the remote
// symbol in the secondary style in the same frame, without a shadow. Its accessibility label is
// the remote's model name in the user's preferred languages, as the platform localises the
// bundle, whatever language the application shows.

#include <QImage>
#include <QWidget>
#include <functional>
#include <string>
#include <string_view>

#include "Platform/bundle/ResourceBundle.h"

namespace lumaro::viewkit {
class Text;
}

namespace kestrune {

class TextLookup;

class RemoteCatalogPhoto final : public QWidget {
 public:
  // Resolved again for every read.
  using BundleResolver = std::function<lumaro::platform::ResourceBundle()>;

  RemoteCatalogPhoto(BundleResolver resolveBundle, const TextLookup& texts,
                     std::string_view resourceName, QWidget* parent = nullptr);

  void setResourceName(std::string_view resourceName);

  const std::string& resourceName() const { return resourceName_; }
  bool showsPlaceholder() const { return image_.isNull(); }
  // The rectangle the image covers, in this widget's coordinates (reaching past the widget
  // where its aspect ratio differs from the frame's).
  QRectF imageRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void readPhoto();

  BundleResolver resolveBundle_;
  std::string resourceName_;
  QImage image_;
  lumaro::viewkit::Text* placeholderText_;
};

class ChromecastConnectionPhoto final : public QWidget {
 public:
  static constexpr double kWidth = 85;
  static constexpr double kHeight = 180;
  static constexpr std::string_view kResourceName = "ChromecastK4T4TPhoto";
  static constexpr std::string_view kPlaceholderSymbol = "appletvremote.gen4.fill";

  // `preferredLanguageTexts` outlives the photo.
  ChromecastConnectionPhoto(const RemoteCatalogPhoto::BundleResolver& resolveBundle,
                            const TextLookup& preferredLanguageTexts, QWidget* parent = nullptr);

  // Draws the photo, its frame and its shadow `scale` times larger, as a view scaled about its
  // centre is drawn.
  void setDisplayScale(double scale);

  bool showsPlaceholder() const { return image_.isNull(); }
  double displayScale() const { return scale_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void applyScale();

  QImage image_;
  double scale_ = 1;
};

class UnrecognizedRemotePhoto final : public QWidget {
 public:
  explicit UnrecognizedRemotePhoto(const TextLookup& texts, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace kestrune
