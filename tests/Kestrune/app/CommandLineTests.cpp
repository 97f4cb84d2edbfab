// What the process's arguments ask for, over a small toolkit of options of each kind: the agent
// command wherever it stands, the usage and the version, refused options named, the toolkit's
// options and their values let through, the scenario check, and the files and addresses of a
// launch.

#include "Kestrune/app/CommandLine.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "Platform/bundle/BundleInformation.h"

namespace kestrune {
namespace {

using namespace command_line;
using Lines = std::vector<std::string>;

constexpr std::array kToolkit{
    ToolkitOption{.name = "-platform", .valueFollows = true},
    ToolkitOption{.name = "-style", .valueFollows = true, .valueJoined = true},
    ToolkitOption{.name = "-qmljsdebugger", .valueJoined = true},
    ToolkitOption{.name = "-reverse"},
};

Refuse unknown(const std::string& option) {
  return {"unknown option " + option + " (Kestrune --help lists the options)"};
}

TEST(CommandLineTest, eachArgumentListGetsItsRequest) {
  struct Case {
    const char* name;
    Lines arguments;
    CommandLineRequest request;
  };
  const Case cases[] = {
      {"nothing", {}, Launch{}},
      {"files and addresses in order",
       {"/home/u/remote.lumaro", "", "k4t4t://launch?source=doubao"},
       Launch{{"/home/u/remote.lumaro", "k4t4t://launch?source=doubao"}}},
      {"help", {"a.lumaro", "--help"}, ShowHelp{}},
      {"short help", {"-h"}, ShowHelp{}},
      {"version", {"--version", "a.lumaro"}, ShowVersion{}},
      {"an unknown long option", {"a.lumaro", "--verbose"}, unknown("--verbose")},
      {"an unknown short option", {"-v"}, unknown("-v")},
      {"a lone dash", {"-"}, unknown("-")},
      {"the first of help and a refusal decides", {"--bogus", "--help"}, unknown("--bogus")},
      {"help before a refusal", {"--help", "--bogus"}, ShowHelp{}},
      {"the agent command wins wherever it stands",
       {"--bogus", "--help", "--json", "--agent-configure"},
       RunAgentConfiguration{}},
      {"the agent command as a toolkit option's value still runs",
       {"-platform", "--agent-configure"},
       RunAgentConfiguration{}},
      {"a toolkit option's value is no file",
       {"-platform", "offscreen", "a.lumaro"},
       Launch{{"a.lumaro"}}},
      {"with two dashes", {"--platform", "offscreen"}, Launch{}},
      {"a value that looks like an option", {"-platform", "--help"}, Launch{}},
      {"a joined value", {"-style=fusion", "a.lumaro"}, Launch{{"a.lumaro"}}},
      {"a following value", {"-style", "fusion"}, Launch{}},
      {"an option without a value", {"-reverse", "a.lumaro"}, Launch{{"a.lumaro"}}},
      {"a joined-only option with its value", {"-qmljsdebugger=port:4000"}, Launch{}},
      {"a joined-only option without it", {"-qmljsdebugger"}, unknown("-qmljsdebugger")},
      {"a value joined where none is taken", {"-platform=xcb"}, unknown("-platform=xcb")},
      {"a toolkit option's name run on", {"-platformx"}, unknown("-platformx")},
      {"a toolkit option missing its value",
       {"a.lumaro", "-platform"},
       Refuse{"-platform needs a value"}},
      {"a scenario check", {"--check-scenario", "mine.json"}, CheckScenario{"mine.json"}},
      {"a scenario check without its file", {"--check-scenario"}, CheckScenario{}},
      {"a scenario file named like an option",
       {"--check-scenario", "--help"},
       CheckScenario{"--help"}},
      {"a refusal after a scenario check",
       {"--check-scenario", "mine.json", "--bogus"},
       unknown("--bogus")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(readCommandLine(c.arguments, kToolkit), c.request);
  }
  // Without a toolkit, its options are refused too.
  EXPECT_EQ(readCommandLine(Lines{"-platform", "offscreen"}, {}),
            CommandLineRequest(unknown("-platform")));
}

TEST(CommandLineTest, theVersionIsTheLaunchsBuildIdentity) {
  using lumaro::platform::PropertyList;
  const lumaro::platform::BundleInformation bundle(
      {{"CFBundleShortVersionString", PropertyList("1.4.0")},
       {"LumaroBuildChannel", PropertyList("local")},
       {"LumaroSourceCommit", PropertyList("0123456789abcdef0123456789abcdef01234567")},
       {"LumaroSourceDirty", PropertyList(false)},
       {"LumaroPrivatePlatformVersion", PropertyList("1.4.0")}});
  EXPECT_EQ(versionText(bundle),
            "Kestrune 1.4.0 source_revision=0123456789abcdef0123456789abcdef01234567 "
            "build_channel=local source_dirty=false private_platform_version=1.4.0\n");
  EXPECT_EQ(versionText({}),
            "Kestrune unknown source_revision=unknown build_channel=unknown source_dirty=unknown "
            "private_platform_version=unknown\n");
}

}  // namespace
}  // namespace kestrune
