#include "Kestrune/settings_window/SettingsSection.h"

#include <array>

namespace kestrune {

namespace {

struct NamedSection {
  std::string_view rawValue;
  std::string_view titleKey;
  std::string_view systemImage;
};

constexpr std::array kNamedSections{
    NamedSection{"connection", "settings.section.connection", "link"},
    NamedSection{"privateFeature", "", "sparkles"},
    NamedSection{"macros", "", "command.square"},
    NamedSection{"buttonProfiles", "", "rectangle.3.group"},
    NamedSection{"mapping", "settings.section.buttons", "keyboard"},
    NamedSection{"applications", "settings.section.applications", "square.grid.2x2"},
    NamedSection{"statistics", "settings.section.statistics", "person.crop.circle"},
    NamedSection{"transcripts", "settings.section.transcripts", "text.bubble.fill"},
    NamedSection{"commonPhrases", "common_phrases.title", "text.quote"},
    NamedSection{"permissions", "settings.section.permissions", "shield.lefthalf.filled"},
    NamedSection{"about", "settings.section.settings", "gearshape"},
};

const NamedSection* namedSection(std::string_view rawValue) {
  for (const auto& section : kNamedSections) {
    if (section.rawValue == rawValue) {
      return &section;
    }
  }
  return nullptr;
}

}  // namespace

std::string_view SettingsSection::titleKey() const {
  const auto* named = namedSection(rawValue);
  return named ? named->titleKey : std::string_view();
}

std::string_view SettingsSection::systemImage() const {
  const auto* named = namedSection(rawValue);
  return named ? named->systemImage : std::string_view("square");
}

std::span<const SettingsSection> SettingsSection::allCases() {
  static const auto all = [] {
    std::array<SettingsSection, kNamedSections.size()> sections;
    for (std::size_t index = 0; index < kNamedSections.size(); ++index) {
      sections[index].rawValue = std::string(kNamedSections[index].rawValue);
    }
    return sections;
  }();
  return all;
}

}  // namespace kestrune
