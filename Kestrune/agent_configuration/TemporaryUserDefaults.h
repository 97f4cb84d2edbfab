#pragma once

// Throw-away user-defaults suites: a suite named for one run (a fixed prefix and a fresh UUID)
// holds settings that must leave no trace once the run ends. Its user removes the suite's
// persistent domain and synchronises it, then calls removeSuite() for the file the defaults
// storage may still have written. No state; any thread.

#include <filesystem>
#include <optional>
#include <string_view>

namespace kestrune::TemporaryUserDefaults {

// Removes "<suiteName>.plist" in the preferences folder, and nothing else: a name that cannot
// name a domain (isUsableDomainName) removes nothing, and without a preferences folder there is
// nothing to remove. Every failure (no such file, no permission) is swallowed: no caller's
// outcome depends on it.
void removeSuite(const std::optional<std::filesystem::path>& preferencesFolder,
                 std::string_view suiteName);

}  // namespace kestrune::TemporaryUserDefaults
