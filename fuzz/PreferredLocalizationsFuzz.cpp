// Fuzzes the choice of localisations over names from outside: the first line of the input is the
// LANGUAGE variable, the second LANG, and every further line names one language folder of the
// bundle. The preferred languages are distinct and each suits itself; the chosen localisations
// are folders of the bundle, and choosing again among them alone gives them back unchanged.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/bundle/PreferredLocalizations.h"
#include "Platform/environment/PreferredLanguages.h"
#include "fuzz/FuzzTarget.h"

namespace {

void requireLocalizations(bool condition) {
  if (!condition) {
    std::abort();
  }
}

std::vector<std::string> lines(std::string_view text) {
  std::vector<std::string> result;
  while (!text.empty()) {
    const auto end = std::min(text.find('\n'), text.size());
    result.emplace_back(text.substr(0, end));
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return result;
}

}  // namespace

LUMARO_FUZZ_TARGET(preferred_localizations)(const std::uint8_t* data, std::size_t size) {
  using namespace lumaro::platform;
  auto names = lines({reinterpret_cast<const char*>(data), size});
  EnvironmentVariables variables;
  if (!names.empty()) {
    variables["LANGUAGE"] = names[0];
  }
  if (names.size() > 1) {
    variables["LANG"] = names[1];
  }
  for (const auto& name : names) {
    (void)languageForLocale(name);
  }

  const auto languages = preferredLanguages(variables);
  for (std::size_t i = 0; i < languages.size(); ++i) {
    requireLocalizations(std::count(languages.begin(), languages.end(), languages[i]) == 1);
    const std::vector<std::string> one{languages[i]};
    requireLocalizations(preferredLocalizations(one, one) == one);
  }

  const std::vector<std::string> available(names.begin() + std::min<std::size_t>(names.size(), 2),
                                           names.end());
  for (const auto& preferences : {languages, names}) {
    const auto chosen = preferredLocalizations(available, preferences);
    for (const auto& name : chosen) {
      requireLocalizations(std::find(available.begin(), available.end(), name) != available.end());
    }
    requireLocalizations(preferredLocalizations(chosen, preferences) == chosen);
  }
  return 0;
}
