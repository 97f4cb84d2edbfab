#include "Platform/environment/PreferredLanguages.h"

#include <algorithm>
#include <cctype>

namespace lumaro::platform {

namespace {

bool allOf(std::string_view text, int (*test)(int)) {
  return std::all_of(text.begin(), text.end(),
                     [test](char c) { return test(static_cast<unsigned char>(c)) != 0; });
}

std::string lowered(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return result;
}

std::string raised(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return result;
}

}  // namespace

std::optional<std::string> languageForLocale(std::string_view locale) {
  // language[_territory][.codeset][@modifier]
  locale = locale.substr(0, locale.find_first_of(".@"));
  std::string_view language = locale.substr(0, locale.find('_'));
  std::string_view territory;
  if (language.size() < locale.size()) {
    territory = locale.substr(language.size() + 1);
  }
  if (language.size() < 2 || language.size() > 3 || !allOf(language, std::isalpha)) {
    return std::nullopt;  // "C", "POSIX", empty and malformed names
  }
  bool territoryValid = territory.empty() ||
                        (territory.size() == 2 && allOf(territory, std::isalpha)) ||
                        (territory.size() == 3 && allOf(territory, std::isdigit));
  if (!territoryValid) {
    return std::nullopt;
  }
  std::string code = lowered(language);
  std::string region = raised(territory);
  if (code == "zh") {
    return (region == "TW" || region == "HK" || region == "MO") ? "zh-Hant" : "zh-Hans";
  }
  return region.empty() ? code : code + "-" + region;
}

std::vector<std::string> preferredLanguages(const EnvironmentVariables& variables) {
  std::vector<std::string> locales;
  if (auto list = variables.find("LANGUAGE"); list != variables.end()) {
    std::string_view rest = list->second;
    while (!rest.empty()) {
      std::size_t colon = rest.find(':');
      locales.emplace_back(rest.substr(0, colon));
      rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    }
  }
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    if (auto found = variables.find(name); found != variables.end() && !found->second.empty()) {
      locales.push_back(found->second);
      break;
    }
  }
  std::vector<std::string> languages;
  for (const auto& locale : locales) {
    auto language = languageForLocale(locale);
    if (language && std::find(languages.begin(), languages.end(), *language) == languages.end()) {
      languages.push_back(std::move(*language));
    }
  }
  return languages;
}

}  // namespace lumaro::platform
