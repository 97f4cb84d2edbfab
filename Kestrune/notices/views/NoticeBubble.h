#pragma once

// The bubble that draws one notice: a rounded card in the tier's gradient with its title, an
// optional text and button, an optional close button, a rim in the dark appearance and an
// optional tail pointing at what the notice is about; one accessibility element. The widget
// reaches past its card by a fixed margin on every side, where the shadows and the tail are
// drawn. The notice host builds it; main thread only.

#include <QWidget>
#include <optional>
#include <string>

#include "Foundation/Signal.h"
#include "Kestrune/notices/Notice.h"
#include "Kestrune/notices/views/NoticePresenter.h"

namespace lumaro::viewkit {
class Button;
class SymbolImage;
class Text;
}  // namespace lumaro::viewkit

namespace kestrune {

class TextLookup;

struct NoticeBubbleState {
  NoticeTier tier = NoticeTier::tip;
  std::string title;
  std::optional<std::string> text;
  std::optional<NoticeAction> action;
  std::optional<NoticeTail> tail;
  // The close button is shown; it tells closeRequested().
  bool closable = false;
  // A localisation key whose text leads a tip's accessibility text.
  std::optional<std::string> accessibilityPrefix;
};

class NoticeBubble final : public QWidget {
 public:
  // The space around the card that the widget takes for its shadows and tail.
  static constexpr double kOuterMargin = 24;

  // `texts` (the accessibility texts) outlives the bubble.
  NoticeBubble(NoticeBubbleState state, const TextLookup& texts, QWidget* parent = nullptr);

  // Lays the card out for the width its host offers (none: the card's own limit) and sizes the
  // widget around it.
  void layoutForOfferedWidth(std::optional<double> offeredWidth);
  // The tail the host's placement chose; none draws no tail.
  void setTail(std::optional<NoticeTail> tail);
  // The card in the widget's coordinates.
  QRectF cardRect() const;
  QSizeF cardSize() const { return card_; }

  const NoticeBubbleState& state() const { return state_; }
  // The action's button was pressed.
  lumaro::Signal<>& actionPressed() { return actionPressed_; }
  // The close button was pressed.
  lumaro::Signal<>& closeRequested() { return closeRequested_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  NoticeBubbleState state_;
  QSizeF card_;
  lumaro::viewkit::SymbolImage* icon_ = nullptr;
  lumaro::viewkit::Text* title_ = nullptr;
  lumaro::viewkit::Text* body_ = nullptr;
  lumaro::viewkit::Button* action_ = nullptr;
  lumaro::viewkit::Button* close_ = nullptr;
  lumaro::Signal<> actionPressed_;
  lumaro::Signal<> closeRequested_;
};

}  // namespace kestrune
