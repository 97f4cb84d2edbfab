#include "ViewKit/Color.h"

namespace lumaro::viewkit {

DynamicColor systemColorValue(SystemColor color, const DynamicColor& accent) {
  switch (color) {
    case SystemColor::accent:
      return accent;
    case SystemColor::primary:
      return {"primary", {0, 0, 0, 0.85}, {1, 1, 1, 0.85}};
    case SystemColor::secondary:
      return {"secondary", {0, 0, 0, 0.5}, {1, 1, 1, 0.55}};
    case SystemColor::quaternaryFill:
      return {"quaternaryFill", {0, 0, 0, 0.05}, {1, 1, 1, 0.08}};
    case SystemColor::green:
      return {"green", {0.157, 0.804, 0.255, 1}, {0.196, 0.843, 0.294, 1}};
    case SystemColor::red:
      return {"red", {1.0, 0.231, 0.188, 1}, {1.0, 0.271, 0.227, 1}};
    case SystemColor::orange:
      return {"orange", {1.0, 0.584, 0.0, 1}, {1.0, 0.624, 0.039, 1}};
    case SystemColor::yellow:
      return {"yellow", {1.0, 0.8, 0.0, 1}, {1.0, 0.839, 0.039, 1}};
    case SystemColor::windowBackground:
      return {"windowBackground", {0.925, 0.925, 0.925, 1}, {0.196, 0.196, 0.196, 1}};
    case SystemColor::textBackground:
      return {"textBackground", {1, 1, 1, 1}, {0.118, 0.118, 0.118, 1}};
    case SystemColor::separator:
      return {"separator", {0, 0, 0, 0.1}, {1, 1, 1, 0.1}};
    case SystemColor::controlBackground:
      return {"controlBackground", {1, 1, 1, 1}, {0.118, 0.118, 0.118, 1}};
  }
  return {"primary", {0, 0, 0, 0.85}, {1, 1, 1, 0.85}};
}

Rgba resolve(const ColorSpec& color, Appearance appearance, const DynamicColor& accent) {
  const DynamicColor dynamic = std::holds_alternative<DynamicColor>(color.base)
                                   ? std::get<DynamicColor>(color.base)
                                   : systemColorValue(std::get<SystemColor>(color.base), accent);
  return dynamic.resolved(appearance).multipliedAlpha(color.opacity);
}

std::string_view colorName(const ColorSpec& color) {
  if (const auto* dynamic = std::get_if<DynamicColor>(&color.base)) {
    return dynamic->name;
  }
  return systemColorValue(std::get<SystemColor>(color.base)).name;
}

}  // namespace lumaro::viewkit
