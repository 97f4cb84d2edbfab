#pragma once

// The settings window's sections: any text names a section (a supplemental page is
// "supplemental:<page id>"); the named ones have a title key and a symbol, every other one an
// empty title key and the symbol "square". Plain value; any thread.

#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace kestrune {

struct SettingsSection {
  std::string rawValue;

  const std::string& id() const { return rawValue; }
  // The localisation key of the section's title; empty for the sections that show none.
  std::string_view titleKey() const;
  // The symbol name the sidebar shows for it.
  std::string_view systemImage() const;

  // The eleven named sections, in their declared order.
  static std::span<const SettingsSection> allCases();

  static SettingsSection connection() { return {"connection"}; }
  static SettingsSection mapping() { return {"mapping"}; }
  static SettingsSection applications() { return {"applications"}; }
  static SettingsSection statistics() { return {"statistics"}; }
  static SettingsSection transcripts() { return {"transcripts"}; }
  static SettingsSection permissions() { return {"permissions"}; }
  static SettingsSection about() { return {"about"}; }

  friend bool operator==(const SettingsSection&, const SettingsSection&) = default;
};

}  // namespace kestrune

template <>
struct std::hash<kestrune::SettingsSection> {
  std::size_t operator()(const kestrune::SettingsSection& section) const noexcept {
    return std::hash<std::string>{}(section.rawValue);
  }
};
