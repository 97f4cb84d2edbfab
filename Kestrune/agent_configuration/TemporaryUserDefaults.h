#pragma once

// Throw-away user-defaults suites: a suite named for one run (a fixed prefix and a fresh UUID)
// holds settings that must leave no trace once the run ends. Its user removes the suite's
// persistent domain and synchronises it, then calls removeSuite() for the file the defaults
// storage may still have written. A run that is killed cannot, so every start of the
// application, its screenshot modes and its agent configuration command sweeps the suites that
// killed runs left (removeStaleSuites). No state; any thread.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace lumaro {
class Clock;
}  // namespace lumaro

namespace kestrune::TemporaryUserDefaults {

// The prefixes of the three users' suites, each followed by the run's UUID in upper-case
// canonical text: the agent configuration command's stage of the application's domain, and the
// settings and onboarding screenshot modes' settings.
std::string stagingSuitePrefix(std::string_view applicationDomain);
inline constexpr std::string_view kSettingsScreenshotSuitePrefix = "Kestrune.SettingsScreenshot.";
inline constexpr std::string_view kOnboardingScreenshotSuitePrefix =
    "Kestrune.OnboardingScreenshot.";

// Removes "<suiteName>.plist" in the preferences folder, and nothing else: a name that cannot
// name a domain (isUsableDomainName) removes nothing, and without a preferences folder there is
// nothing to remove. Every failure (no such file, no permission) is swallowed: no caller's
// outcome depends on it.
void removeSuite(const std::optional<std::filesystem::path>& preferencesFolder,
                 std::string_view suiteName);

// Removes the files of the three users' suites, "<prefix><UUID>.plist", that were last changed
// more than a minute before the clock's wall time, as the folder's temporary files are: a run
// writes its suite as it goes and takes far less, so a younger suite may be another run's in
// progress. Nothing else in the folder is touched; best effort, like removeSuite(). Returns how
// many it removed.
std::size_t removeStaleSuites(const std::optional<std::filesystem::path>& preferencesFolder,
                              std::string_view applicationDomain, const lumaro::Clock& clock);

}  // namespace kestrune::TemporaryUserDefaults
