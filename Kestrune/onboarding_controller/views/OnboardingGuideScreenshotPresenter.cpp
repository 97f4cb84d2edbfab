#include "Kestrune/onboarding_controller/views/OnboardingGuideScreenshotPresenter.h"

#include <algorithm>

namespace kestrune {

using lumaro::viewkit::Appearance;

std::string guideScreenshotBaseName(std::string_view name, Appearance appearance) {
  return std::string(name) + (appearance == Appearance::dark ? "-dark" : "-light");
}

std::optional<std::filesystem::path> guideScreenshotFile(
    const lumaro::platform::ResourceBundle& bundle, std::string_view name, Appearance appearance) {
  const auto folder = bundle.openBundle(bundle.folder() / kGuideScreenshotFolder);
  if (!folder) {
    return std::nullopt;
  }
  return folder->pathForResource(guideScreenshotBaseName(name, appearance), "png");
}

std::string guideScreenshotCaptionKey(std::string_view name) {
  std::string ending(name);
  std::replace(ending.begin(), ending.end(), '-', '_');
  return "onboarding.voice_tool.guide.screenshot." + ending;
}

std::string_view localeLanguageCode(std::string_view localeIdentifier) {
  return localeIdentifier.substr(0, localeIdentifier.find_first_of("-_"));
}

bool showsGuideScreenshotCaption(std::string_view localeIdentifier) {
  return localeLanguageCode(localeIdentifier) == "en";
}

GuideZoomLayout guideZoomLayout(double width, double height) {
  return height > width ? GuideZoomLayout::scrollingColumn : GuideZoomLayout::fitted;
}

double guideZoomDimmingOpacity(Appearance appearance) {
  return appearance == Appearance::dark ? 0.7 : 0.5;
}

}  // namespace kestrune
