#include "Kestrune/keyboard/ScrollRegionTarget.h"

#include "Kestrune/keyboard/ScrollRegionTargetJson.h"

namespace lumaro::json {

namespace {

using kestrune::ScrollRegionTarget;

// The fields that code as plain record fields; the strategy is read apart.
struct PlainFields {
  std::string role;
  std::string identifier;
  std::string windowTitle;
  std::string context;
  std::optional<kestrune::NormalizedAccessibilityFrame> normalizedFrame;
  ScrollRegionTarget::Source source = ScrollRegionTarget::Source::learned;
  std::string strategy;
};

}  // namespace

template <>
struct RecordFields<PlainFields> {
  static constexpr auto fields = std::make_tuple(
      field("role", &PlainFields::role), field("identifier", &PlainFields::identifier),
      field("windowTitle", &PlainFields::windowTitle), field("context", &PlainFields::context),
      field("normalizedFrame", &PlainFields::normalizedFrame),
      field("source", &PlainFields::source), field("strategy", &PlainFields::strategy));
};

Json Coder<ScrollRegionTarget>::encode(const ScrollRegionTarget& target, Encoder& encoder,
                                       const CodingPath& path) {
  const PlainFields plain{target.role,
                          target.identifier,
                          target.windowTitle,
                          target.context,
                          target.normalizedFrame,
                          target.source,
                          std::string(toRaw(target.strategy))};
  return Coder<PlainFields>::encode(plain, encoder, path);
}

Expected<ScrollRegionTarget, DecodeError> Coder<ScrollRegionTarget>::decode(
    const Json& json, const CodingPath& path) {
  return Coder<PlainFields>::decode(json, path).map([](PlainFields plain) {
    const auto strategy = plain.strategy == "accessibilityPageAction"
                              ? ScrollRegionTarget::Strategy::accessibilityPageAction
                              : ScrollRegionTarget::Strategy::lineWheel;
    return ScrollRegionTarget{std::move(plain.role),
                              std::move(plain.identifier),
                              std::move(plain.windowTitle),
                              std::move(plain.context),
                              plain.normalizedFrame,
                              plain.source,
                              strategy};
  });
}

}  // namespace lumaro::json
