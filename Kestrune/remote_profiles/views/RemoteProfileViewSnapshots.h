#pragma once

// Renders the remote profile views off screen to images: a device card or a mapping canvas
// with given inputs, on the settings page's background, in a light or dark appearance. Used by
// the view renderer tool and the tests that look at the views; the screenshot modes build on
// it. Needs a QApplication; main thread only.

#include <QImage>

#include "Kestrune/remote_profiles/views/RemoteDeviceCardPresenter.h"
#include "Kestrune/remote_profiles/views/RemoteMappingCanvasPresenter.h"
#include "ViewKit/Color.h"

namespace lumaro {
class MainQueue;
}

namespace kestrune {

class MappingRemoteImageResource;
class SettingsVisualRenderingPolicy;
class TextLookup;

struct SnapshotStyle {
  lumaro::viewkit::Appearance appearance = lumaro::viewkit::Appearance::light;
  double scale = 2;    // pixels per point
  double margin = 16;  // page background around the view, in points
  bool reduceMotion = false;
};

QImage renderDeviceCard(const RemoteDeviceCardInputs& inputs, lumaro::MainQueue& queue,
                        const TextLookup& texts, const SettingsVisualRenderingPolicy& policy,
                        const SnapshotStyle& style);

QImage renderMappingCanvas(const RemoteMappingCanvasInputs& inputs,
                           const RemoteMappingCanvasSource& source, double width,
                           MappingRemoteImageResource& images, const TextLookup& texts,
                           const SnapshotStyle& style);

}  // namespace kestrune
