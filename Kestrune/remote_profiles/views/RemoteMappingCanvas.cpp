#include "Kestrune/remote_profiles/views/RemoteMappingCanvas.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "Kestrune/remote_profiles/views/MappingRemotePhoto.h"
#include "Kestrune/remote_profiles/views/RemoteMappingCards.h"
#include "Kestrune/theme/K4T4TTheme.h"
#include "ViewKit/Layout.h"
#include "ViewKit/Style.h"

namespace kestrune {

using namespace lumaro::viewkit;

namespace {

QPointF toQt(Point point, QPointF origin) {
  return {origin.x() + point.x, origin.y() + point.y};
}

// The card's surface: the frame's width and its content's height, centred on the frame; the
// surface is drawn behind the content, so content taller than the frame reaches past it.
QRect surfaceGeometry(QWidget* card, const Rect& frame, QPointF origin) {
  const int width = points(frame.size.width);
  const int height =
      card->hasHeightForWidth() ? card->heightForWidth(width) : card->sizeHint().height();
  const QPointF centre = toQt(frame.center(), origin);
  return {static_cast<int>(std::lround(centre.x() - width / 2.0)),
          static_cast<int>(std::lround(centre.y() - height / 2.0)), width, height};
}

}  // namespace

// All thirteen connectors in one pass over one transparent surface that takes no clicks.
class RemoteMappingCanvas::ConnectorLayer final : public QWidget {
 public:
  explicit ConnectorLayer(RemoteMappingCanvas* canvas) : QWidget(canvas), canvas_(canvas) {
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto metrics = canvas_->metrics();
    const auto& inputs = canvas_->inputs_;
    const std::optional<RemoteButton> selected =
        inputs.selectedButton.get ? std::optional(inputs.selectedButton.get()) : std::nullopt;
    for (const auto& placement : RemoteMappingLayout::buttonPlacements()) {
      draw(painter, connector(metrics, placement),
           connectorStyle(selected == placement.button,
                          inputs.activeButtons.contains(placement.button)));
    }
    draw(painter, voiceConnector(metrics), connectorStyle(inputs.voiceActive, inputs.voiceActive));
  }

 private:
  void draw(QPainter& painter, const RemoteMappingConnector& line,
            const RemoteMappingConnectorStyle& style) {
    const QPointF origin = canvas_->canvasOrigin();
    const QColor color = resolveColor(this, style.color);
    QPainterPath curve(toQt(line.start, origin));
    curve.cubicTo(toQt(line.control1, origin), toQt(line.control2, origin), toQt(line.end, origin));
    QPen pen(color, style.lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    pen.setMiterLimit(10);
    painter.strokePath(curve, pen);
    painter.setPen(Qt::NoPen);
    if (style.showsLiveDot) {
      painter.setBrush(resolveColor(this, ColorSpec::dynamic(K4T4TTheme::liveActive)));
      painter.drawEllipse(toQt(line.start, origin), kLiveDotDiameter / 2, kLiveDotDiameter / 2);
    }
    QPainterPath arrow;
    arrow.setFillRule(Qt::WindingFill);
    arrow.moveTo(toQt(line.arrowhead[0], origin));
    arrow.lineTo(toQt(line.arrowhead[1], origin));
    arrow.lineTo(toQt(line.arrowhead[2], origin));
    arrow.closeSubpath();
    painter.fillPath(arrow, color);
  }

  RemoteMappingCanvas* canvas_;
};

RemoteMappingCanvas::RemoteMappingCanvas(MappingRemoteImageResource& images,
                                         const TextLookup& texts,
                                         const RemoteMappingCanvasSource& source,
                                         RemoteMappingCanvasInputs inputs, QWidget* parent)
    : QWidget(parent),
      texts_(texts),
      source_(source),
      inputs_(std::move(inputs)),
      photo_(new MappingRemotePhoto(images, texts, this)),
      connectors_(new ConnectorLayer(this)) {
  for (const auto& placement : RemoteMappingLayout::buttonPlacements()) {
    cards_[placement.button] = new MappingCard(placement.button, texts_, *this);
  }
  voiceCard_ = new VoiceCard(texts_, *this);
  setMinimumHeight(points(RemoteMappingLayout::kCanvasHeight + kBleed));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  refresh();
}

RemoteMappingCanvas::~RemoteMappingCanvas() = default;

QSize RemoteMappingCanvas::sizeHint() const {
  return {points(860 + 2 * kBleed), points(RemoteMappingLayout::kCanvasHeight + kBleed)};
}

RemoteMappingCanvasMetrics RemoteMappingCanvas::metrics() const {
  return RemoteMappingCanvasMetrics::forWidth(std::max(0.0, width() - 2 * kBleed));
}

MappingCard* RemoteMappingCanvas::card(RemoteButton button) const {
  auto found = cards_.find(button);
  return found == cards_.end() ? nullptr : found->second;
}

void RemoteMappingCanvas::setInputs(RemoteMappingCanvasInputs inputs) {
  inputs_ = std::move(inputs);
  refresh();
}

void RemoteMappingCanvas::refresh() {
  photo_->setModel(inputs_.remoteModel);
  for (auto& [button, card] : cards_) {
    card->refresh();
  }
  voiceCard_->refresh();
  layoutChildren();
  connectors_->update();
}

void RemoteMappingCanvas::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutChildren();
}

void RemoteMappingCanvas::layoutChildren() {
  const auto m = metrics();
  const QPointF origin = canvasOrigin();
  const Rect box = photoBox(m);
  photo_->setGeometry(rect());
  photo_->setGeometryOfPhoto(
      QRectF(toQt(box.origin, origin), QSizeF(box.size.width, box.size.height)),
      QRectF(origin, QSizeF(m.width, RemoteMappingLayout::kCanvasHeight)));
  connectors_->setGeometry(rect());
  for (const auto& placement : RemoteMappingLayout::buttonPlacements()) {
    MappingCard* card = cards_.at(placement.button);
    card->setGeometry(surfaceGeometry(card, cardFrame(m, placement), origin));
  }
  voiceCard_->setGeometry(surfaceGeometry(voiceCard_, voiceCardFrame(m), origin));
}

}  // namespace kestrune
