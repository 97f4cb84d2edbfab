#include "Kestrune/onboarding_controller/views/OnboardingGuideScreenshots.h"

#include <QKeySequence>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/onboarding_controller/views/OnboardingCentredColumn.h"
#include "Kestrune/onboarding_controller/views/OnboardingGuideScreenshotPresenter.h"
#include "Kestrune/onboarding_controller/views/OnboardingPageBuilder.h"
#include "ViewKit/Annotations.h"
#include "ViewKit/Button.h"
#include "ViewKit/Environment.h"
#include "ViewKit/Layout.h"
#include "ViewKit/Materials.h"
#include "ViewKit/ScrollView.h"
#include "ViewKit/Style.h"
#include "ViewKit/Surface.h"
#include "ViewKit/SymbolImage.h"
#include "ViewKit/Symbols.h"
#include "ViewKit/Text.h"

namespace kestrune {

using lumaro::viewkit::Button;
using lumaro::viewkit::ColorSpec;
using lumaro::viewkit::DynamicColor;
using lumaro::viewkit::FontWeight;
using lumaro::viewkit::Insets;
using lumaro::viewkit::Stack;
using lumaro::viewkit::Surface;
using lumaro::viewkit::SurfaceStyle;
using lumaro::viewkit::SystemColor;
using lumaro::viewkit::Text;

namespace {

constexpr DynamicColor kBlack{"black", {0, 0, 0, 1}, {0, 0, 0, 1}};

// The thumbnail's frame: as wide as it is given, at most 220 high.
constexpr double kThumbnailMaximumHeight = 220;
constexpr double kThumbnailCornerRadius = 10;
constexpr double kZoomBadgeSide = 20;
constexpr double kZoomBadgeInset = 8;
// The zoom panel stands 36 inside the window's sides and 28 inside its top and bottom; the
// picture 14 inside the panel; the close button 10 inside its top trailing corner.
constexpr double kPanelSideInset = 36;
constexpr double kPanelEndInset = 28;
constexpr double kPanelCornerRadius = 16;
constexpr double kPictureInset = 14;
constexpr double kCloseButtonSide = 26;
constexpr double kCloseButtonInset = 10;

Text* centredNotice(const std::string& text, QWidget* parent) {
  auto* notice = new Text(text, {12}, parent);
  notice->setObjectName("imageMissing");
  notice->setColor(ColorSpec::system(SystemColor::secondary));
  notice->setLineLimit(0);
  notice->setAlignment(Qt::AlignCenter);
  return notice;
}

// Where a picture of `image`'s size stands scaled to fit `frame`, centred in it.
QRectF fittedRect(const QImage& image, const QRectF& frame) {
  QRectF fitted(QPointF(), QSizeF(image.size()).scaled(frame.size(), Qt::KeepAspectRatio));
  fitted.moveCenter(frame.center());
  return fitted;
}

// The height a picture takes at a width, by its aspect ratio.
int pictureHeight(const QImage& image, double width) {
  return static_cast<int>(std::ceil(width * double(image.height()) / image.width()));
}

// A picture scaled to fit its rectangle, centred in it; for a given width, as high as the
// picture's aspect ratio makes it.
class FittedPicture final : public QWidget {
 public:
  FittedPicture(QImage image, QWidget* parent) : QWidget(parent), image_(std::move(image)) {
    setObjectName("picture");
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
  }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return pictureHeight(image_, width); }
  QSize sizeHint() const override {
    const int width = std::min(maximumWidth(), image_.width());
    return {width, heightForWidth(width)};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(fittedRect(image_, QRectF(rect())), image_);
  }

 private:
  QImage image_;
};

// The thumbnail's label: the picture fitted into the frame, clipped to its rounded rectangle
// and outlined, with the zoom badge at its top trailing corner.
class Thumbnail final : public QWidget {
 public:
  Thumbnail(QImage image, QWidget* parent) : QWidget(parent), image_(std::move(image)) {
    setObjectName("thumbnail");
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
  }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override {
    return std::min(pictureHeight(image_, width), lumaro::viewkit::points(kThumbnailMaximumHeight));
  }
  // No width of its own: it takes what it is given, however many pixels the picture has.
  QSize sizeHint() const override { return {0, 0}; }
  QSize minimumSizeHint() const override { return {0, 0}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF frame(rect());
    const QPainterPath shape =
        lumaro::viewkit::continuousRoundedRect(frame, kThumbnailCornerRadius);
    painter.save();
    painter.setClipPath(shape);
    painter.drawImage(fittedRect(image_, frame), image_);
    painter.restore();
    painter.strokePath(
        lumaro::viewkit::continuousRoundedRect(frame.adjusted(0.5, 0.5, -0.5, -0.5),
                                               kThumbnailCornerRadius),
        QPen(lumaro::viewkit::resolveColor(this, ColorSpec::system(SystemColor::primary, 0.1)), 1));
    // The zoom badge.
    const QRectF badge(frame.right() - kZoomBadgeInset - kZoomBadgeSide,
                       frame.top() + kZoomBadgeInset, kZoomBadgeSide, kZoomBadgeSide);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, qRound(0.55 * 255)));
    painter.drawEllipse(badge);
    lumaro::viewkit::drawSymbol(painter, badge, "arrow.up.left.and.arrow.down.right", 9,
                                FontWeight::bold, Qt::white);
  }

 private:
  QImage image_;
};

// Black over the whole window; a click on it runs `dismiss`.
class Dimming final : public QWidget {
 public:
  Dimming(double opacity, std::function<void()> dismiss, QWidget* parent)
      : QWidget(parent), opacity_(opacity), dismiss_(std::move(dismiss)) {
    setObjectName("dimming");
    lumaro::viewkit::setAccessibilityHidden(this, true);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, qRound(opacity_ * 255)));
  }
  void mousePressEvent(QMouseEvent* event) override {
    pressed_ = event->button() == Qt::LeftButton;
    event->accept();
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    event->accept();
    if (std::exchange(pressed_, false) && rect().contains(event->position().toPoint())) {
      auto dismiss = dismiss_;
      dismiss();
    }
  }

 private:
  double opacity_;
  std::function<void()> dismiss_;
  bool pressed_ = false;
};

// The dimming with the panel over it; clicks on the panel that no control takes end here.
class ZoomOverlay final : public QWidget {
 public:
  ZoomOverlay(QWidget* parent) : QWidget(parent) { setObjectName("guide.screenshot.overlay"); }

  void setParts(Dimming* dimming, QWidget* panel, QWidget* close) {
    dimming_ = dimming;
    panel_ = panel;
    close_ = close;
  }

 protected:
  void resizeEvent(QResizeEvent*) override {
    dimming_->setGeometry(rect());
    const int side = lumaro::viewkit::points(kPanelSideInset);
    const int end = lumaro::viewkit::points(kPanelEndInset);
    panel_->setGeometry(rect().adjusted(side, end, -side, -end));
    const int inset = lumaro::viewkit::points(kCloseButtonInset);
    close_->move(panel_->width() - inset - close_->width(), inset);
    close_->raise();
  }
  void mousePressEvent(QMouseEvent* event) override { event->accept(); }
  void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }

 private:
  Dimming* dimming_ = nullptr;
  QWidget* panel_ = nullptr;
  QWidget* close_ = nullptr;
};

// The panel's content: the notice, a scrolling column for a tall picture, or the picture fitted.
void panelContent(const OnboardingPageBuilder& page, QImage image, QWidget* panel) {
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(0, 0, 0, 0);
  if (image.isNull()) {
    layout->addWidget(centredNotice(page.text(kGuideImageMissingKey), panel));
    return;
  }
  const int inset = lumaro::viewkit::points(kPictureInset);
  if (guideZoomLayout(image.width(), image.height()) == GuideZoomLayout::scrollingColumn) {
    auto* scroll = new lumaro::viewkit::ScrollView(panel);
    scroll->setObjectName("scroll");
    scroll->setShowsIndicators(true);
    auto* column = new QWidget;
    auto* picture = new FittedPicture(std::move(image), nullptr);
    picture->setMaximumWidth(lumaro::viewkit::points(kGuideZoomColumnWidth));
    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(inset, inset, inset, inset);
    columnLayout->addWidget(new OnboardingCentredColumn(picture, column));
    scroll->setContent(column);
    layout->addWidget(scroll);
    return;
  }
  layout->setContentsMargins(inset, inset, inset, inset);
  layout->addWidget(new FittedPicture(std::move(image), panel));
}

Button* closeButton(const OnboardingPageBuilder& page, QWidget* panel) {
  OnboardingWindowRequests& requests = page.windowRequests();
  Button* close = page.onboardingActionButton(
      std::string(kGuideZoomCloseIdentifier),
      [&requests] { requests.setZoomedGuideImageResourceName(std::nullopt); }, panel);
  lumaro::viewkit::setFixedFrame(close, kCloseButtonSide, kCloseButtonSide);
  const std::string label = page.text(kGuideZoomCloseKey);
  lumaro::viewkit::setAccessibilityLabel(close, label);
  lumaro::viewkit::setPlainToolTip(close, label);
  auto* circle = new Surface(close);
  SurfaceStyle style;
  style.cornerRadius = kCloseButtonSide / 2;
  style.fills = {lumaro::viewkit::thickMaterial()};
  style.border = ColorSpec::system(SystemColor::primary, 0.12);
  style.borderWidth = 1;
  circle->setSurfaceStyle(style);
  circle->setAttribute(Qt::WA_TransparentForMouseEvents, true);
  auto* mark = new lumaro::viewkit::SymbolImage("xmark", {11, FontWeight::bold},
                                                ColorSpec::system(SystemColor::primary), circle);
  Stack::vertical(circle, 0, Qt::AlignCenter).add(mark);
  Stack::vertical(close, 0, Qt::Alignment()).add(circle);
  // Escape presses the button while the overlay is shown in the active window.
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), close);
  QObject::connect(escape, &QShortcut::activated, close, [close] { close->click(); });
  return close;
}

}  // namespace

QImage onboardingGuideImage(const OnboardingPageBuilder& page, std::string_view resourceName) {
  QImage image;
  if (const auto file = guideScreenshotFile(page.localization().resourceBundle(), resourceName,
                                            page.appearance())) {
    image.load(QString::fromStdString(file->string()));
  }
  return image;
}

QWidget* onboardingGuideScreenshot(const OnboardingPageBuilder& page, std::string_view resourceName,
                                   QWidget* parent) {
  auto* column = new QWidget(parent);
  column->setObjectName("guide.screenshot");
  Stack stack = Stack::vertical(column, 8, Qt::Alignment());
  QImage image = onboardingGuideImage(page, resourceName);
  if (!image.isNull()) {
    OnboardingWindowRequests& requests = page.windowRequests();
    Button* zoom = page.onboardingActionButton(
        std::string(kGuideZoomIdentifier),
        [&requests, name = std::string(resourceName)] {
          requests.setZoomedGuideImageResourceName(name);
        },
        column);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    zoom->setSizePolicy(policy);
    const std::string label = page.text(kGuideZoomKey);
    lumaro::viewkit::setAccessibilityLabel(zoom, label);
    lumaro::viewkit::setPlainToolTip(zoom, label);
    Stack::vertical(zoom, 0, Qt::Alignment()).add(new Thumbnail(std::move(image), zoom));
    stack.add(zoom);
  } else {
    auto* missing = new Surface(column);
    missing->setObjectName("guide.screenshot.missing");
    SurfaceStyle style;
    style.cornerRadius = kThumbnailCornerRadius;
    style.fills = {ColorSpec::system(SystemColor::primary, 0.035)};
    missing->setSurfaceStyle(style);
    missing->setMinimumHeight(lumaro::viewkit::points(120));
    Stack::vertical(missing, 0, Qt::Alignment())
        .add(centredNotice(page.text(kGuideImageMissingKey), missing), 1);
    stack.add(missing);
  }
  if (showsGuideScreenshotCaption(page.localization().locale().identifier)) {
    Text* caption =
        OnboardingPageBuilder::paragraph(page.text(guideScreenshotCaptionKey(resourceName)), {12},
                                         ColorSpec::system(SystemColor::secondary), column);
    caption->setObjectName("caption");
    stack.add(caption);
  }
  return column;
}

QWidget* onboardingGuideImageZoomOverlay(const OnboardingPageBuilder& page,
                                         std::string_view resourceName, QWidget* parent) {
  OnboardingWindowRequests& requests = page.windowRequests();
  auto* overlay = new ZoomOverlay(parent);
  auto* dimming = new Dimming(
      guideZoomDimmingOpacity(page.appearance()),
      [&requests] { requests.setZoomedGuideImageResourceName(std::nullopt); }, overlay);
  auto* panel = new Surface(overlay);
  panel->setObjectName("guide.screenshot.panel");
  SurfaceStyle style;
  style.cornerRadius = kPanelCornerRadius;
  style.fills = {ColorSpec::system(SystemColor::windowBackground)};
  style.border = ColorSpec::system(SystemColor::primary, 0.12);
  style.borderWidth = 1;
  style.shadowColor = ColorSpec::dynamic(kBlack, 0.28);
  style.shadowRadius = 24;
  style.shadowOffset = {0, 8};
  panel->setSurfaceStyle(style);
  panelContent(page, onboardingGuideImage(page, resourceName), panel);
  overlay->setParts(dimming, panel, closeButton(page, panel));
  return overlay;
}

}  // namespace kestrune
