#include "Platform/bundle/PreferredLocalizations.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string_view>

namespace lumaro::platform {

namespace {

struct LanguageTag {
  std::string language;  // lower case
  std::string script;    // title case, empty when none is implied
  std::string region;    // upper case, empty when none
};

bool isAlpha(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; });
}

bool isDigits(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
}

std::string cased(std::string_view text, bool upperFirst, bool upperRest) {
  std::string result(text);
  for (std::size_t i = 0; i < result.size(); ++i) {
    auto c = static_cast<unsigned char>(result[i]);
    bool upper = i == 0 ? upperFirst : upperRest;
    result[i] = static_cast<char>(upper ? std::toupper(c) : std::tolower(c));
  }
  return result;
}

// "zh-Hans-CN", "zh_CN.UTF-8", "en-GB", "en": language, script and region; anything after
// them (variants, extensions) is ignored. None for names that start with no language.
std::optional<LanguageTag> parse(std::string_view name) {
  name = name.substr(0, name.find_first_of(".@"));
  std::vector<std::string_view> parts;
  while (!name.empty()) {
    std::size_t separator = name.find_first_of("-_");
    parts.push_back(name.substr(0, separator));
    name = separator == std::string_view::npos ? std::string_view() : name.substr(separator + 1);
  }
  if (parts.empty() || parts[0].size() < 2 || parts[0].size() > 3 || !isAlpha(parts[0])) {
    return std::nullopt;
  }
  LanguageTag tag{cased(parts[0], false, false), {}, {}};
  std::size_t next = 1;
  if (next < parts.size() && parts[next].size() == 4 && isAlpha(parts[next])) {
    tag.script = cased(parts[next++], true, false);
  }
  if (next < parts.size() && ((parts[next].size() == 2 && isAlpha(parts[next])) ||
                              (parts[next].size() == 3 && isDigits(parts[next])))) {
    tag.region = cased(parts[next], true, true);
  }
  if (tag.language == "zh" && tag.script.empty()) {
    bool traditional = tag.region == "TW" || tag.region == "HK" || tag.region == "MO";
    tag.script = traditional ? "Hant" : "Hans";
  }
  return tag;
}

// 0 is no match; higher is closer.
int closeness(const LanguageTag& preference, const LanguageTag& localization) {
  if (preference.language != localization.language || preference.script != localization.script) {
    return 0;
  }
  if (localization.region == preference.region) {
    return 3;
  }
  return localization.region.empty() ? 2 : 1;
}

}  // namespace

std::vector<std::string> preferredLocalizations(std::span<const std::string> available,
                                                std::span<const std::string> preferences) {
  for (const auto& preferenceName : preferences) {
    auto preference = parse(preferenceName);
    if (!preference) {
      continue;
    }
    std::vector<std::pair<int, std::string>> matches;
    for (const auto& name : available) {
      auto localization = parse(name);
      if (!localization) {
        continue;
      }
      if (int score = closeness(*preference, *localization); score > 0) {
        matches.emplace_back(score, name);
      }
    }
    if (!matches.empty()) {
      std::stable_sort(matches.begin(), matches.end(),
                       [](const auto& a, const auto& b) { return a.first > b.first; });
      std::vector<std::string> result;
      for (auto& match : matches) {
        result.push_back(std::move(match.second));
      }
      return result;
    }
  }
  return {};
}

}  // namespace lumaro::platform
