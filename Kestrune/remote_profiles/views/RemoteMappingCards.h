#pragma once

// The cards of the mapping canvas: one per mapped button, with its name, hold chip and three
// trigger tiles, and the card of the fixed voice button. Each reads the canvas's inputs and
// source afresh on every refresh; a click writes the selection first, then tells the canvas's
// request, then asks the canvas to refresh. Owned by the canvas; main thread only.

#include <array>

#include "Kestrune/remote_profiles/views/RemoteMappingCanvasPresenter.h"
#include "ViewKit/Surface.h"

namespace lumaro::viewkit {
class Button;
class SymbolImage;
class Text;
}  // namespace lumaro::viewkit

namespace kestrune {

class RemoteMappingCanvas;
class TextLookup;

class MappingCard final : public lumaro::viewkit::Surface {
 public:
  MappingCard(RemoteButton button, const TextLookup& texts, RemoteMappingCanvas& canvas);

  void refresh();
  RemoteButton button() const { return button_; }
  const MappingCardLook& look() const { return look_; }

  lumaro::viewkit::Button* holdChip() const { return holdChip_; }
  lumaro::viewkit::Button* tile(ButtonTrigger trigger) const;
  lumaro::viewkit::Text* summary(ButtonTrigger trigger) const;
  lumaro::viewkit::SymbolImage* inheritedLink(ButtonTrigger trigger) const;

 private:
  struct Tile {
    lumaro::viewkit::Button* button = nullptr;
    lumaro::viewkit::Text* title = nullptr;
    lumaro::viewkit::SymbolImage* link = nullptr;
    lumaro::viewkit::Text* summary = nullptr;
  };

  // Writes the selection, then tells the request, if any, then refreshes the canvas.
  template <class Request>
  void selectThen(Request request);

  RemoteButton button_;
  const TextLookup& texts_;
  RemoteMappingCanvas& canvas_;
  MappingCardLook look_;
  lumaro::viewkit::Text* name_;
  lumaro::viewkit::Button* holdChip_;
  lumaro::viewkit::Text* holdText_;
  std::array<Tile, 3> tiles_;
};

class VoiceCard final : public lumaro::viewkit::Surface {
 public:
  VoiceCard(const TextLookup& texts, RemoteMappingCanvas& canvas);

  void refresh();
  const VoiceCardLook& look() const { return look_; }

 private:
  const TextLookup& texts_;
  RemoteMappingCanvas& canvas_;
  VoiceCardLook look_;
  lumaro::viewkit::SymbolImage* microphone_;
  lumaro::viewkit::Button* chip_;
  lumaro::viewkit::Text* chipText_;
};

}  // namespace kestrune
