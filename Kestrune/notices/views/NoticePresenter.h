#pragma once

// What the notice bubble and the inline notice card draw, decided without Qt: the tier colours
// in each appearance, the icons, the insets and the width limit of the bubble, its tail's frame
// and triangle, its shadows, and the accessibility text both cards read. Pure functions; any
// thread.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "Kestrune/notices/Notice.h"
#include "ViewKit/Color.h"
#include "ViewKit/Geometry.h"

namespace kestrune {

class TextLookup;

// The side of the bubble from which its tail sticks out, pointing away from the card.
struct NoticeTail {
  enum class Edge { leading, trailing, top, bottom };
  Edge edge = Edge::leading;
  friend bool operator==(const NoticeTail&, const NoticeTail&) = default;
};

// The bubble's gradient: lighter `base` at the top, darker `deep` at the bottom; one colour in
// the dark appearance.
struct NoticeFill {
  lumaro::viewkit::Rgba base;
  lumaro::viewkit::Rgba deep;
  friend bool operator==(const NoticeFill&, const NoticeFill&) = default;
};
NoticeFill fill(NoticeTier tier, lumaro::viewkit::Appearance appearance);

// The inline card's colours: the accent carries the tier; in the dark appearance the surface and
// border are the same for every tier.
struct InlineNoticeColors {
  lumaro::viewkit::Rgba accent;
  lumaro::viewkit::Rgba surface;
  lumaro::viewkit::Rgba border;
  friend bool operator==(const InlineNoticeColors&, const InlineNoticeColors&) = default;
};
InlineNoticeColors inlineNoticeColors(NoticeTier tier, lumaro::viewkit::Appearance appearance);

// The symbol before a bubble's title: only an error has one.
std::optional<std::string_view> bubbleTitleSymbol(NoticeTier tier);
// The inline card's tier symbol.
std::string_view inlineNoticeSymbol(NoticeTier tier);

// Space around the bubble's stack of title, text and button; the right side leaves room for
// the close button when there is one.
struct NoticeInsets {
  double left = 0;
  double top = 0;
  double right = 0;
  double bottom = 0;
  friend bool operator==(const NoticeInsets&, const NoticeInsets&) = default;
};
NoticeInsets bubbleInsets(bool closable);

// The bubble is never wider than this.
inline constexpr double kNoticeBubbleMaxWidth = 360;

// A layout of one child that never offers it more than `maxWidth`.
struct NoticeBubbleWidthLayout {
  double maxWidth = kNoticeBubbleMaxWidth;
  // The width offered to the child: the offered width (none counts as `maxWidth`) up to
  // `maxWidth`.
  double childWidth(std::optional<double> offeredWidth) const;
};

// The tail's frame in the card's coordinates (origin at its top-left corner): 18 × 10 on a
// side, 16 × 9 on the top or bottom, in the middle of its side, moved out by 17 or 8 so that it
// overlaps the card by 1.
lumaro::viewkit::Rect tailFrame(NoticeTail::Edge edge, lumaro::viewkit::Size card);

// The tail's triangle in a rectangle; the third point is the tip.
struct NoticeTailShape {
  NoticeTail::Edge edge = NoticeTail::Edge::leading;
  std::array<lumaro::viewkit::Point, 3> path(const lumaro::viewkit::Rect& rect) const;
};

// A black shadow under the card.
struct NoticeShadow {
  double opacity = 0;
  double radius = 0;
  lumaro::viewkit::Point offset;
  friend bool operator==(const NoticeShadow&, const NoticeShadow&) = default;
};
// The card's two shadows, in drawing order; deeper in the dark appearance.
std::array<NoticeShadow, 2> bubbleShadows(lumaro::viewkit::Appearance appearance);

// What accessibility reads for a whole card: the tier's prefix (a warning's or an error's, or
// for a tip the text of `tipPrefixKey` when given) followed at once by the title and the text
// that are present and not empty, joined with "。".
std::string noticeAccessibilityText(NoticeTier tier, std::string_view title,
                                    const std::optional<std::string>& text,
                                    const std::optional<std::string>& tipPrefixKey,
                                    const TextLookup& texts);

// A text that the cards show: present and not empty.
bool shownText(const std::optional<std::string>& text);

inline constexpr std::string_view kNoticeDismissKey = "notice.accessibility.dismiss";

}  // namespace kestrune
