#pragma once

// The heart of the button-mapping page: the remote's photo, a card beside it for each of the
// twelve mapped buttons and one for the voice button, and a connector from each button's spot
// on the photo to its card. It owns no data: every text and state comes from its inputs and its
// source, and clicks go to its owner as requests. It is 570 points high and takes the width it is
// given; it reserves `kBleed` points more to the left, right and bottom so that the cards
// reaching past the 570-point canvas, and the shadows, are never cut. Main thread only.

#include <QWidget>
#include <map>

#include "Kestrune/remote_profiles/views/RemoteMappingCanvasPresenter.h"
#include "Kestrune/remote_profiles/views/RemoteMappingLayout.h"

namespace kestrune {

class MappingCard;
class MappingRemoteImageResource;
class MappingRemotePhoto;
class TextLookup;
class VoiceCard;

class RemoteMappingCanvas final : public QWidget, public RemoteMappingCanvasRequests {
 public:
  static constexpr double kBleed = 8;

  // The images, the texts and the source outlive the canvas.
  RemoteMappingCanvas(MappingRemoteImageResource& images, const TextLookup& texts,
                      const RemoteMappingCanvasSource& source, RemoteMappingCanvasInputs inputs,
                      QWidget* parent = nullptr);
  ~RemoteMappingCanvas() override;

  void setInputs(RemoteMappingCanvasInputs inputs);
  // Reads the selection binding and the source again and redraws.
  void refresh();

  const RemoteMappingCanvasInputs& inputs() const { return inputs_; }
  const RemoteMappingCanvasSource& source() const { return source_; }
  RemoteMappingCanvasMetrics metrics() const;
  MappingCard* card(RemoteButton button) const;
  VoiceCard* voiceCard() const { return voiceCard_; }
  MappingRemotePhoto* photo() const { return photo_; }
  // Where the canvas's own coordinates (origin of the 570-point area) lie in the widget.
  QPointF canvasOrigin() const { return {kBleed, 0}; }

  QSize sizeHint() const override;
  bool hasHeightForWidth() const override { return false; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  class ConnectorLayer;

  void layoutChildren();

  const TextLookup& texts_;
  const RemoteMappingCanvasSource& source_;
  RemoteMappingCanvasInputs inputs_;
  MappingRemotePhoto* photo_;
  ConnectorLayer* connectors_;
  std::map<RemoteButton, MappingCard*> cards_;
  VoiceCard* voiceCard_;
};

}  // namespace kestrune
