#pragma once

// What the process's arguments ask for, decided before anything else happens: the agent
// configuration command (wherever "--agent-configure" stands, with arguments it reads itself),
// the usage or the version, a scenario file's check, or a launch with the files and addresses
// to open. An option that neither the entry nor the toolkit takes is refused by name, so that a
// mistyped option never starts the application. Pure functions; any thread.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace lumaro::platform {
class BundleInformation;
}  // namespace lumaro::platform

namespace kestrune {

// One option of the toolkit's own command line, named with one dash ("-platform"). The toolkit
// takes it with two dashes too; its value, if it has one, is the next argument ("-style fusion")
// or joined with "=" ("-style=fusion"), as the option allows.
struct ToolkitOption {
  std::string_view name;
  bool valueFollows = false;
  bool valueJoined = false;
};

namespace command_line {

// "--agent-configure" among the arguments: the command reads them all, ignoring what it does
// not know.
struct RunAgentConfiguration {
  friend bool operator==(const RunAgentConfiguration&, const RunAgentConfiguration&) = default;
};
struct ShowHelp {
  friend bool operator==(const ShowHelp&, const ShowHelp&) = default;
};
struct ShowVersion {
  friend bool operator==(const ShowVersion&, const ShowVersion&) = default;
};
// Why the arguments are refused, for standard error after "Kestrune: ".
struct Refuse {
  std::string reason;
  friend bool operator==(const Refuse&, const Refuse&) = default;
};
// "--check-scenario" and the file after it; none when nothing follows it.
struct CheckScenario {
  std::optional<std::string> file;
  friend bool operator==(const CheckScenario&, const CheckScenario&) = default;
};
// The application (or a screenshot mode, which the environment chooses), with the files and
// addresses given, in order.
struct Launch {
  std::vector<std::string> items;
  friend bool operator==(const Launch&, const Launch&) = default;
};

}  // namespace command_line

using CommandLineRequest = std::variant<command_line::RunAgentConfiguration, command_line::ShowHelp,
                                        command_line::ShowVersion, command_line::Refuse,
                                        command_line::CheckScenario, command_line::Launch>;

// The request of `arguments` (those after the executable). "--agent-configure" anywhere wins;
// otherwise the first of "--help" ("-h"), "--version" and a refused argument, in the order they
// stand, decides; then "--check-scenario"; else a launch. The argument after an option that
// takes one is its value, whatever it looks like; an empty argument is skipped.
CommandLineRequest readCommandLine(std::span<const std::string> arguments,
                                   std::span<const ToolkitOption> toolkit);

// What "--help" prints: the options and the environment variables the entry reads.
std::string_view commandLineHelp();
// What "--version" prints: the version and the build's identity, as the launch logs it.
std::string versionText(const lumaro::platform::BundleInformation& bundle);

}  // namespace kestrune
