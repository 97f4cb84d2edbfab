#include "Kestrune/remote_profiles/views/RemoteProfileViewSnapshots.h"

#include <QWidget>
#include <cmath>

#include "Kestrune/remote_profiles/views/RemoteDeviceCard.h"
#include "Kestrune/remote_profiles/views/RemoteMappingCanvas.h"
#include "Kestrune/theme/K4T4TTheme.h"
#include "ViewKit/Environment.h"
#include "ViewKit/Layout.h"
#include "ViewKit/Render.h"
#include "ViewKit/Style.h"

namespace kestrune {

using namespace lumaro::viewkit;

namespace {

QImage renderOnPage(QWidget& page, const SnapshotStyle& style) {
  setEnvironment(&page, {style.appearance, K4T4TTheme::accent, style.reduceMotion});
  return renderWidget(&page, style.scale,
                      toQColor(K4T4TTheme::pageBackground.resolved(style.appearance)));
}

}  // namespace

QImage renderDeviceCard(const RemoteDeviceCardInputs& inputs, lumaro::MainQueue& queue,
                        const TextLookup& texts, const SettingsVisualRenderingPolicy& policy,
                        const SnapshotStyle& style) {
  QWidget page;
  page.resize(points(RemoteDeviceCard::kWidth + 2 * style.margin),
              points(RemoteDeviceCard::kHeight + 2 * style.margin));
  auto* card = new RemoteDeviceCard({queue, texts, policy}, inputs, &page);
  card->move(points(style.margin), points(style.margin));
  return renderOnPage(page, style);
}

QImage renderMappingCanvas(const RemoteMappingCanvasInputs& inputs,
                           const RemoteMappingCanvasSource& source, double width,
                           MappingRemoteImageResource& images, const TextLookup& texts,
                           const SnapshotStyle& style) {
  QWidget page;
  const double bleed = RemoteMappingCanvas::kBleed;
  const double inset = std::max(0.0, style.margin - bleed);
  page.resize(points(width + 2 * bleed + 2 * inset),
              points(RemoteMappingLayout::kCanvasHeight + bleed + 2 * inset + bleed));
  auto* canvas = new RemoteMappingCanvas(images, texts, source, inputs, &page);
  canvas->setGeometry(points(inset), points(inset + bleed), points(width + 2 * bleed),
                      points(RemoteMappingLayout::kCanvasHeight + bleed));
  return renderOnPage(page, style);
}

}  // namespace kestrune
