#include "Kestrune/notices/views/NoticePresenter.h"

#include <algorithm>

#include "Kestrune/localization/TextLookup.h"

namespace kestrune {

using lumaro::viewkit::Appearance;
using lumaro::viewkit::Point;
using lumaro::viewkit::Rect;
using lumaro::viewkit::Rgba;
using lumaro::viewkit::Size;

namespace {

constexpr Rgba hexColor(unsigned value) {
  return {((value >> 16) & 0xFF) / 255.0, ((value >> 8) & 0xFF) / 255.0, (value & 0xFF) / 255.0, 1};
}

// Per tier: the dark colour, the light base and the light deep colour.
struct TierColors {
  unsigned dark;
  unsigned lightBase;
  unsigned lightDeep;
};

constexpr TierColors tierColors(NoticeTier tier) {
  switch (tier) {
    case NoticeTier::tip:
      return {0x1A7A52, 0x12704A, 0x0E5E3E};
    case NoticeTier::warning:
      return {0x9E5611, 0x8A4B0F, 0x783F0B};
    case NoticeTier::error:
      break;
  }
  return {0xC04239, 0xA5342C, 0x96291F};
}

constexpr unsigned lightSurface(NoticeTier tier) {
  switch (tier) {
    case NoticeTier::tip:
      return 0xEAF7F0;
    case NoticeTier::warning:
      return 0xFFFAF0;
    case NoticeTier::error:
      break;
  }
  return 0xFFF7F6;
}

constexpr unsigned lightBorder(NoticeTier tier) {
  switch (tier) {
    case NoticeTier::tip:
      return 0xCFE8DB;
    case NoticeTier::warning:
      return 0xF0E2C6;
    case NoticeTier::error:
      break;
  }
  return 0xF2DBD8;
}

constexpr std::string_view kWarningPrefixKey = "notice.accessibility.warning_prefix";
constexpr std::string_view kErrorPrefixKey = "notice.accessibility.error_prefix";
constexpr std::string_view kIdeographicFullStop = "\u3002";

}  // namespace

NoticeFill fill(NoticeTier tier, Appearance appearance) {
  const TierColors colors = tierColors(tier);
  if (appearance == Appearance::dark) {
    return {hexColor(colors.dark), hexColor(colors.dark)};
  }
  return {hexColor(colors.lightBase), hexColor(colors.lightDeep)};
}

InlineNoticeColors inlineNoticeColors(NoticeTier tier, Appearance appearance) {
  if (appearance == Appearance::dark) {
    return {hexColor(tierColors(tier).dark), hexColor(0x2C2C2E), hexColor(0x3A3A3C)};
  }
  return {hexColor(tierColors(tier).lightBase), hexColor(lightSurface(tier)),
          hexColor(lightBorder(tier))};
}

std::optional<std::string_view> bubbleTitleSymbol(NoticeTier tier) {
  if (tier == NoticeTier::error) {
    return "exclamationmark";
  }
  return std::nullopt;
}

std::string_view inlineNoticeSymbol(NoticeTier tier) {
  switch (tier) {
    case NoticeTier::tip:
      return "checkmark.circle.fill";
    case NoticeTier::warning:
      return "exclamationmark.circle.fill";
    case NoticeTier::error:
      break;
  }
  return "xmark.circle.fill";
}

NoticeInsets bubbleInsets(bool closable) {
  return {18, 16, closable ? 31.0 : 18.0, 16};
}

double NoticeBubbleWidthLayout::childWidth(std::optional<double> offeredWidth) const {
  return std::min(offeredWidth.value_or(maxWidth), maxWidth);
}

Rect tailFrame(NoticeTail::Edge edge, Size card) {
  switch (edge) {
    case NoticeTail::Edge::leading:
      return {{-17, (card.height - 10) / 2}, {18, 10}};
    case NoticeTail::Edge::trailing:
      return {{card.width - 18 + 17, (card.height - 10) / 2}, {18, 10}};
    case NoticeTail::Edge::top:
      return {{(card.width - 16) / 2, -8}, {16, 9}};
    case NoticeTail::Edge::bottom:
      break;
  }
  return {{(card.width - 16) / 2, card.height - 9 + 8}, {16, 9}};
}

std::array<Point, 3> NoticeTailShape::path(const Rect& r) const {
  const double midX = r.minX() + r.size.width / 2;
  const double midY = r.minY() + r.size.height / 2;
  switch (edge) {
    case NoticeTail::Edge::leading:
      return {Point{r.maxX(), r.minY()}, Point{r.maxX(), r.maxY()}, Point{r.minX(), midY}};
    case NoticeTail::Edge::trailing:
      return {Point{r.minX(), r.minY()}, Point{r.minX(), r.maxY()}, Point{r.maxX(), midY}};
    case NoticeTail::Edge::top:
      return {Point{r.minX(), r.maxY()}, Point{r.maxX(), r.maxY()}, Point{midX, r.minY()}};
    case NoticeTail::Edge::bottom:
      break;
  }
  return {Point{r.minX(), r.minY()}, Point{r.maxX(), r.minY()}, Point{midX, r.maxY()}};
}

std::array<NoticeShadow, 2> bubbleShadows(Appearance appearance) {
  if (appearance == Appearance::dark) {
    return {NoticeShadow{0.5, 20, {0, 12}}, NoticeShadow{0.35, 3, {0, 2}}};
  }
  return {NoticeShadow{0.2, 16, {0, 8}}, NoticeShadow{0.06, 3, {0, 2}}};
}

bool shownText(const std::optional<std::string>& text) {
  return text && !text->empty();
}

std::string noticeAccessibilityText(NoticeTier tier, std::string_view title,
                                    const std::optional<std::string>& text,
                                    const std::optional<std::string>& tipPrefixKey,
                                    const TextLookup& texts) {
  std::string result;
  switch (tier) {
    case NoticeTier::warning:
      result = texts.text(kWarningPrefixKey);
      break;
    case NoticeTier::error:
      result = texts.text(kErrorPrefixKey);
      break;
    case NoticeTier::tip:
      if (tipPrefixKey) {
        result = texts.text(*tipPrefixKey);
      }
      break;
  }
  bool joined = false;
  for (std::string_view part : {title, shownText(text) ? std::string_view(*text) : ""}) {
    if (part.empty()) {
      continue;
    }
    if (joined) {
      result += kIdeographicFullStop;
    }
    result += part;
    joined = true;
  }
  return result;
}

}  // namespace kestrune
