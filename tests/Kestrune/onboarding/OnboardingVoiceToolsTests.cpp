// The voice tools on a simulated Mac: which are installed, which run, launching them, and what
// the system does with the Fn key.

#include "Kestrune/onboarding/OnboardingVoiceTools.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Foundation/dispatch/VirtualMainQueue.h"
#include "Platform/defaults/InMemoryDefaultsBackend.h"
#include "Platform/defaults/UserDefaults.h"
#include "Platform/input_sources/sim/SimInputSources.h"
#include "Platform/workspace/sim/SimWorkspace.h"

namespace kestrune {
namespace {

using lumaro::platform::RunningApplicationEntry;
using Tool = OnboardingVoiceTool;
using Availability = OnboardingVoiceToolAvailability;
using RunState = OnboardingVoiceToolRuntimeState;

const std::filesystem::path kTypelessApp = "/Applications/Typeless.app";
const std::filesystem::path kMelraApp = "/Applications/Melra.app";

// A Mac with nothing of the tools installed until a test installs them.
struct Desktop {
  void installTypeless() {
    workspace.installApplication("now.typeless.desktop", kTypelessApp);
    workspace.placeApplicationBundle(kTypelessApp, "now.typeless.desktop");
  }
  void installMelra() {
    workspace.registerURLHandler("melra", kMelraApp);
    workspace.placeApplicationBundle(kMelraApp, "app.melra.desktop");
  }
  // Launches the tool and answers what its completion said; none when it has not completed.
  std::optional<bool> launch(Tool tool, bool* requested = nullptr) {
    std::optional<bool> launched;
    const bool asked = tools.launchApplication(tool, true, [&](bool ok) { launched = ok; });
    if (requested) {
      *requested = asked;
    }
    workspace.deliverCallbacks();
    return launched;
  }

  lumaro::VirtualMainQueue queue;
  lumaro::platform::SimInputSources sources{queue};
  lumaro::platform::SimWorkspace workspace;
  OnboardingInputSourceSwitcher switcher{sources};
  OnboardingVoiceTools tools{switcher, workspace};
};

TEST(OnboardingVoiceTools, AvailabilityFollowsWhatIsInstalled) {
  Desktop desktop;
  for (Tool tool : {Tool::doubao, Tool::weixin, Tool::typeless, Tool::melra}) {
    EXPECT_EQ(desktop.tools.availability(tool), Availability::notInstalled) << lumaro::toRaw(tool);
  }
  // An installed input method counts even while it is disabled.
  desktop.sources.install("com.bytedance.inputmethod.doubaoime.pinyin", /*enabled=*/false);
  desktop.installTypeless();
  desktop.installMelra();
  for (Tool tool : {Tool::doubao, Tool::typeless, Tool::melra}) {
    EXPECT_EQ(desktop.tools.availability(tool), Availability::available) << lumaro::toRaw(tool);
  }
  EXPECT_EQ(desktop.tools.availability(Tool::weixin), Availability::notInstalled);
  // Nothing can tell whether an unnamed tool is installed.
  EXPECT_EQ(desktop.tools.availability(Tool::other), Availability::unknown);
  EXPECT_EQ(desktop.tools.availability(Tool::unselected), Availability::unknown);
}

TEST(OnboardingVoiceTools, OnlyTheApplicationsHaveALocation) {
  Desktop desktop;
  desktop.sources.install("com.bytedance.inputmethod.doubaoime.pinyin");
  desktop.installTypeless();
  desktop.installMelra();
  EXPECT_EQ(desktop.tools.applicationURL(Tool::typeless), kTypelessApp);
  EXPECT_EQ(desktop.tools.applicationURL(Tool::melra), kMelraApp);
  for (Tool tool : {Tool::unselected, Tool::doubao, Tool::weixin, Tool::other}) {
    EXPECT_EQ(desktop.tools.applicationURL(tool), std::nullopt) << lumaro::toRaw(tool);
  }
}

TEST(OnboardingVoiceTools, RunStateOfToolsThatAreNoApplicationOrNotInstalled) {
  Desktop desktop;
  desktop.sources.install("com.bytedance.inputmethod.doubaoime.pinyin");
  for (Tool tool : {Tool::doubao, Tool::weixin, Tool::unselected, Tool::other}) {
    EXPECT_EQ(desktop.tools.runtimeState(tool), RunState::notApplicable) << lumaro::toRaw(tool);
  }
  // An application that is not installed cannot be said not to run.
  EXPECT_EQ(desktop.tools.runtimeState(Tool::typeless), RunState::unknown);
  EXPECT_EQ(desktop.tools.runtimeState(Tool::melra), RunState::unknown);
}

// Which running application counts as the installed tool.
struct RunningCase {
  const char* name;
  Tool tool;
  std::optional<std::string> bundleIdentifier;
  std::optional<std::filesystem::path> bundleLocation;
  RunState expected;
};

TEST(OnboardingVoiceTools, ARunningApplicationMatchesByIdentifierOrLocation) {
  const RunningCase cases[] = {
      {"nothingRuns", Tool::typeless, std::nullopt, std::nullopt, RunState::notRunning},
      {"copyElsewhereWithTheIdentifier", Tool::typeless, "now.typeless.desktop",
       "/Users/me/Downloads/Typeless.app", RunState::running},
      {"sameLocationWrittenOtherwise", Tool::melra, "com.example.renamed",
       "/Applications/./Tools/../Melra.app/", RunState::running},
      {"identifierWithoutLocation", Tool::melra, "app.melra.desktop", std::nullopt,
       RunState::running},
      {"anotherApplication", Tool::typeless, "com.example.editor", "/Applications/Editor.app",
       RunState::notRunning},
      {"noIdentifierAndAnotherLocation", Tool::melra, std::nullopt, "/Applications/Melra 2.app",
       RunState::notRunning},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    Desktop desktop;
    desktop.installTypeless();
    desktop.installMelra();
    if (test.bundleIdentifier || test.bundleLocation) {
      RunningApplicationEntry entry({.processIdentifier = 412,
                                     .bundleIdentifier = test.bundleIdentifier,
                                     .localizedName = "Tool"});
      entry.bundleLocation = test.bundleLocation;
      desktop.workspace.launchApplication(entry);
    }
    EXPECT_EQ(desktop.tools.runtimeState(test.tool), test.expected);
  }
}

TEST(OnboardingVoiceTools, LaunchingAToolWithoutApplicationFailsAtOnce) {
  Desktop desktop;
  desktop.sources.install("com.bytedance.inputmethod.doubaoime.pinyin");
  for (Tool tool : {Tool::doubao, Tool::weixin, Tool::typeless}) {
    SCOPED_TRACE(lumaro::toRaw(tool));
    std::optional<bool> completed;
    EXPECT_FALSE(desktop.tools.launchApplication(tool, true, [&](bool ok) { completed = ok; }));
    EXPECT_EQ(completed, false);
  }
  EXPECT_TRUE(desktop.workspace.openRequests().empty());
}

TEST(OnboardingVoiceTools, LaunchCompletesOnTheWorkspacesQueueWithItsOutcome) {
  Desktop desktop;
  desktop.installTypeless();

  std::optional<bool> completed;
  EXPECT_TRUE(
      desktop.tools.launchApplication(Tool::typeless, false, [&](bool ok) { completed = ok; }));
  EXPECT_EQ(completed, std::nullopt);  // not before the workspace answers
  ASSERT_EQ(desktop.workspace.openRequests().size(), 1U);
  EXPECT_EQ(desktop.workspace.openRequests()[0].location, kTypelessApp);
  EXPECT_FALSE(desktop.workspace.openRequests()[0].activates);
  desktop.workspace.deliverCallbacks();
  EXPECT_EQ(completed, true);

  desktop.workspace.failNextOpen(lumaro::SystemError{"NSOSStatusErrorDomain", -10810});
  EXPECT_EQ(desktop.launch(Tool::typeless), false);
  desktop.workspace.openNextWithoutApplication();
  EXPECT_EQ(desktop.launch(Tool::typeless), false);

  // A launch without a completion is still made.
  EXPECT_TRUE(desktop.tools.launchApplication(Tool::typeless, true, nullptr));
  EXPECT_EQ(desktop.workspace.deliverCallbacks(), 1U);
}

TEST(OnboardingSystemFunctionKeyUsage, OnlyANumberSaysWhatTheFnKeyDoes) {
  using Usage = OnboardingSystemFunctionKeyUsage;
  struct UsageCase {
    const char* name;
    std::optional<lumaro::platform::PropertyList> stored;
    Usage expected;
  };
  const UsageCase cases[] = {
      {"zero", 0, Usage::available},
      {"one", 1, Usage::assigned},
      {"two", 2, Usage::assigned},
      {"three", 3, Usage::assigned},
      {"missing", std::nullopt, Usage::unknown},
      {"zeroAsText", "0", Usage::unknown},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    lumaro::platform::InMemoryDefaultsBackend backend;
    lumaro::platform::UserDefaults defaults(backend, "com.fernwick.k4t4t");
    if (test.stored) {
      defaults.makeSuite("com.apple.HIToolbox")->set("AppleFnUsageType", *test.stored);
    }
    EXPECT_EQ(currentSystemFunctionKeyUsage(defaults), test.expected);
  }
  // Where the suite cannot be opened, nothing can be read.
  lumaro::platform::InMemoryDefaultsBackend backend;
  lumaro::platform::UserDefaults ownDomain(backend, "com.apple.HIToolbox");
  EXPECT_EQ(currentSystemFunctionKeyUsage(ownDomain), Usage::unknown);
}

}  // namespace
}  // namespace kestrune
