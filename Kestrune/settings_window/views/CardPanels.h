#pragma once

// The settings pages' cards: an opaque rounded panel in the card-surface colour around a content
// widget inset on every edge, with a light shadow and a hairline border. The panel paints its
// border itself, so a click on the line reaches whatever the panel holds there. `GlassPanel`
// serves most pages and the transcript history, `ProfilePanel` the statistics page; they look
// the same on every system (cards, not blur materials). The panel takes the content as its
// child. Main thread only.

#include "ViewKit/Surface.h"

namespace kestrune {

struct CardPanelLook;

class CardPanel : public lumaro::viewkit::Surface {
 public:
  QWidget* content() const { return content_; }

 protected:
  CardPanel(const CardPanelLook& look, QWidget* content, QWidget* parent);

 private:
  QWidget* content_;
};

class GlassPanel final : public CardPanel {
 public:
  explicit GlassPanel(QWidget* content, QWidget* parent = nullptr);
};

class ProfilePanel final : public CardPanel {
 public:
  explicit ProfilePanel(QWidget* content, QWidget* parent = nullptr);
};

}  // namespace kestrune
