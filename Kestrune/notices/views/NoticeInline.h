#pragma once

// The notice card a settings page places in its own layout: the tier's icon, a title, an
// optional explanation and an optional button, on the tier's surface with its border, read by
// accessibility as one element. It keeps no state and knows no notice centre; the page decides
// when it shows, and hears its button through `actionPressed`. Main thread only.

#include <QWidget>
#include <optional>
#include <string>

#include "Foundation/Signal.h"
#include "Kestrune/notices/Notice.h"

namespace lumaro::viewkit {
class Button;
class SymbolImage;
class Text;
}  // namespace lumaro::viewkit

namespace kestrune {

class TextLookup;

class NoticeInline final : public QWidget {
 public:
  // `texts` (the accessibility prefixes) is read while building.
  NoticeInline(NoticeTier tier, std::string title, std::optional<std::string> text,
               std::optional<NoticeAction> action, const TextLookup& texts,
               QWidget* parent = nullptr);

  NoticeTier tier() const { return tier_; }
  // The button was pressed.
  lumaro::Signal<>& actionPressed() { return actionPressed_; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // The card's height at `width`; with `place`, also moves the parts there.
  double arrange(int width, bool place) const;

  NoticeTier tier_;
  lumaro::viewkit::SymbolImage* icon_ = nullptr;
  lumaro::viewkit::Text* title_ = nullptr;
  lumaro::viewkit::Text* detail_ = nullptr;
  lumaro::viewkit::Button* action_ = nullptr;
  lumaro::Signal<> actionPressed_;
};

}  // namespace kestrune
