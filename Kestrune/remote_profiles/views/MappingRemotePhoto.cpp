#include "Kestrune/remote_profiles/views/MappingRemotePhoto.h"

#include <QPainter>

#include "Kestrune/localization/TextLookup.h"
#include "Kestrune/remote_profiles/VoiceRemoteCatalog.h"
#include "Kestrune/remote_profiles/views/RemoteMappingCanvasPresenter.h"
#include "Kestrune/remote_profiles/views/RemoteMappingLayout.h"
#include "ViewKit/Annotations.h"
#include "ViewKit/Style.h"

namespace kestrune {

using namespace lumaro::viewkit;

MappingRemoteImageResource::MappingRemoteImageResource(BundleResolver resolveBundle)
    : resolveBundle_(std::move(resolveBundle)) {}

const std::map<std::string, QImage>& MappingRemoteImageResource::images() {
  if (!images_) {
    images_.emplace();
    for (const auto& entry : VoiceRemoteCatalog::entries()) {
      const auto path = resolveBundle_().pathForResource(entry.photoResource, "png");
      if (!path) {
        continue;
      }
      QImage image;
      if (image.load(QString::fromStdString(path->string()))) {
        (*images_)[entry.photoResource] = std::move(image);
      }
    }
  }
  return *images_;
}

MappingRemotePhoto::MappingRemotePhoto(MappingRemoteImageResource& images, const TextLookup& texts,
                                       QWidget* parent)
    : QWidget(parent), images_(images), texts_(texts), resourceName_(mappingPhotoResource({})) {
  setAttribute(Qt::WA_TransparentForMouseEvents, true);
}

void MappingRemotePhoto::setModel(std::optional<XiaomiRemoteModel> model) {
  const std::string name = mappingPhotoResource(model);
  if (name != resourceName_) {
    resourceName_ = name;
    update();
  }
}

void MappingRemotePhoto::setGeometryOfPhoto(const QRectF& photoBox, const QRectF& canvasArea) {
  photoBox_ = photoBox;
  canvasArea_ = canvasArea;
  update();
}

bool MappingRemotePhoto::showsPlaceholder() const {
  return !images_.images().contains(resourceName_);
}

void MappingRemotePhoto::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.setClipPath(continuousRoundedRect(canvasArea_, RemoteMappingLayout::kPhotoCornerRadius));
  const auto& images = images_.images();
  if (auto found = images.find(resourceName_); found != images.end()) {
    // Fill mode: cover the box with the aspect ratio kept; what reaches past it stays.
    const QSizeF size =
        QSizeF(found->second.size()).scaled(photoBox_.size(), Qt::KeepAspectRatioByExpanding);
    QRectF target(QPointF(), size);
    target.moveCenter(photoBox_.center());
    painter.drawImage(target, found->second);
    return;
  }
  painter.fillPath(continuousRoundedRect(photoBox_, RemoteMappingLayout::kPhotoCornerRadius),
                   resolveColor(this, ColorSpec::system(SystemColor::quaternaryFill)));
  painter.setPen(resolveColor(this, ColorSpec::system(SystemColor::secondary)));
  painter.setFont(systemFont(10));
  painter.drawText(photoBox_, Qt::AlignCenter | Qt::TextWordWrap,
                   toQString(texts_.text("remote.photo.missing")));
}

}  // namespace kestrune
