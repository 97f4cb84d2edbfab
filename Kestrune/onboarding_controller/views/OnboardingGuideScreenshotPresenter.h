#pragma once

// What the input-method guides' screenshots show, decided without Qt: the names in use, the file
// of a name for the window's appearance, the caption key of a name and whether the interface
// language shows captions, and how the zoomed picture is laid out. Pure functions over their
// inputs; the file is looked up in the bundle given, main queue (as the bundle is).

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/bundle/ResourceBundle.h"
#include "ViewKit/Color.h"

namespace kestrune {

// Every screenshot the guides show: the tools' own steps, WeChat's shortcuts and the system's
// Fn key.
inline constexpr std::array<std::string_view, 8> kGuideScreenshotNames{
    "doubao-menu",  "doubao-settings", "weixin-input-menu",    "weixin-input-settings",
    "melra-step-1", "melra-step-2",    "weixin-app-shortcuts", "system-fn",
};

// The bundle's folder of the pictures, each "<name>-<light|dark>.png".
inline constexpr std::string_view kGuideScreenshotFolder = "Onboarding";

// "<name>-dark" in a dark window, "<name>-light" otherwise.
std::string guideScreenshotBaseName(std::string_view name, lumaro::viewkit::Appearance appearance);

// The picture's file for the appearance, looked up afresh: none when the bundle has no such
// file (the other variant is never taken instead).
std::optional<std::filesystem::path> guideScreenshotFile(
    const lumaro::platform::ResourceBundle& bundle, std::string_view name,
    lumaro::viewkit::Appearance appearance);

// "onboarding.voice_tool.guide.screenshot." and the name with "-" turned into "_".
std::string guideScreenshotCaptionKey(std::string_view name);

// The language code of a locale identifier: up to its first "-" or "_"; empty for an empty
// identifier.
std::string_view localeLanguageCode(std::string_view localeIdentifier);
// Captions are shown only in English.
bool showsGuideScreenshotCaption(std::string_view localeIdentifier);

inline constexpr std::string_view kGuideImageMissingKey =
    "onboarding.voice_tool.guide.image_missing";
inline constexpr std::string_view kGuideZoomKey = "onboarding.voice_tool.guide.zoom";
inline constexpr std::string_view kGuideZoomCloseKey = "common.action.close";
// The controls' identifiers, the same for every screenshot.
inline constexpr std::string_view kGuideZoomIdentifier = "guide.screenshot.zoom";
inline constexpr std::string_view kGuideZoomCloseIdentifier = "guide.screenshot.zoom.close";

// A picture taller than wide scrolls in a column at most 480 wide; any other is fitted to the
// panel.
enum class GuideZoomLayout { scrollingColumn, fitted };
GuideZoomLayout guideZoomLayout(double width, double height);
inline constexpr double kGuideZoomColumnWidth = 480;

// The dimming over the window: darker in a dark window.
double guideZoomDimmingOpacity(lumaro::viewkit::Appearance appearance);

}  // namespace kestrune
