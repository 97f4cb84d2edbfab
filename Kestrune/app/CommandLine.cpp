#include "Kestrune/app/CommandLine.h"

#include <algorithm>

#include "Kestrune/onboarding/FirstUseDiagnosticSnapshot.h"
#include "Platform/bundle/BundleInformation.h"

namespace kestrune {

namespace {

constexpr std::string_view kAgentConfigure = "--agent-configure";
constexpr std::string_view kCheckScenario = "--check-scenario";

constexpr std::string_view kHelp = R"(Usage: Kestrune [FILE | ADDRESS]...
Runs Lumaro, which turns Bluetooth TV remotes into a voice microphone and a button controller.
Files (*.lumaro button profiles) and k4t4t: addresses are opened; when Lumaro runs already,
they are handed to the running copy, which comes to the front, and this one ends.

Options:
  --agent-configure [--verify] [--json] [--control-source SOURCE] [--voice-tool TOOL]
        Prepares Lumaro for the user's first voice test on an automation agent's behalf, or with
        --verify checks that it is prepared; prints one result (with --json as one JSON
        object) and ends: status 0 when configured or only permissions are missing, else 1.
        Runs also beside a running copy. "--agent-configure" anywhere among the arguments runs
        it, and the command ignores what it does not know.
        SOURCE: xiaomi_remote, siri_remote, chromecast_remote, apple_companion, web_remote
        TOOL: doubao, weixin, typeless, melra, other
  --check-scenario FILE
        Checks a scripted run's file (see KESTRUNE_SIM_SCENARIO) and ends: status 0 when it
        would run, 1 naming what is wrong with it.
  -h, --help
        Prints this text and ends.
  --version
        Prints the version and the build's identity and ends.
  Qt's own options (-platform NAME, -style NAME, -display DISPLAY, ...) are passed to Qt.

Environment:
  KESTRUNE_HOST=linux|sim
        The host Lumaro runs on: linux (the default) uses the desktop, BlueZ, PulseAudio and
        the remotes' HID nodes; sim simulates every device and keeps every file under
        $XDG_STATE_HOME/k4t4t/sim-host.
  KESTRUNE_SIM_SCENARIO=FILE
        Runs the scripted scenario in FILE on the simulated host and ends by itself.
  KESTRUNE_SETTINGS_SCREENSHOT_DIR=FOLDER
        Draws each page of the settings window into FOLDER as <page>-<width>x<height>.png from
        settings of its own, and ends. Beside it: KESTRUNE_SETTINGS_SCREENSHOT_SIZE
        (WIDTHxHEIGHT, 1020x772), _APPEARANCE (light, dark, system), _LANGUAGE (zh-hans, en),
        _SECTION (one page), _INTERACTIVE=1 (one review window instead of files) and the
        fixtures' KESTRUNE_SETTINGS_SCREENSHOT_* variables.
  KESTRUNE_ONBOARDING_SCREENSHOT_DIR=FOLDER
        Draws the nine onboarding pages into FOLDER as 01-welcome.png to 09-complete.png, and
        ends; the settings screenshots win when both are set. Beside it:
        KESTRUNE_ONBOARDING_SCREENSHOT_APPEARANCE (light, dark, system), _LANGUAGE (zh-hans,
        en, system) and the fixtures' KESTRUNE_ONBOARDING_SCREENSHOT_* variables.
)";

// The toolkit option `argument` names, with the value it carries joined to it; none when it
// names none.
const ToolkitOption* toolkitOption(std::string_view argument,
                                   std::span<const ToolkitOption> toolkit, bool& joined) {
  // The toolkit reads "--name" as "-name".
  if (argument.starts_with("--")) {
    argument.remove_prefix(1);
  }
  for (const ToolkitOption& option : toolkit) {
    // An option whose value is only ever joined is not the toolkit's without it.
    if (argument == option.name && (option.valueFollows || !option.valueJoined)) {
      joined = false;
      return &option;
    }
    if (option.valueJoined && argument.starts_with(option.name) &&
        argument.substr(option.name.size()).starts_with('=')) {
      joined = true;
      return &option;
    }
  }
  return nullptr;
}

}  // namespace

CommandLineRequest readCommandLine(std::span<const std::string> arguments,
                                   std::span<const ToolkitOption> toolkit) {
  if (std::ranges::find(arguments, kAgentConfigure) != arguments.end()) {
    return command_line::RunAgentConfiguration{};
  }
  std::optional<command_line::CheckScenario> check;
  command_line::Launch launch;
  for (std::size_t index = 0; index < arguments.size(); ++index) {
    const std::string& argument = arguments[index];
    const bool last = index + 1 == arguments.size();
    if (argument.empty()) {
      continue;
    }
    if (argument == "--help" || argument == "-h") {
      return command_line::ShowHelp{};
    }
    if (argument == "--version") {
      return command_line::ShowVersion{};
    }
    if (argument == kCheckScenario) {
      check = command_line::CheckScenario{};
      if (!last) {
        check->file = arguments[++index];
      }
      continue;
    }
    if (!argument.starts_with('-')) {
      launch.items.push_back(argument);
      continue;
    }
    bool joined = false;
    const ToolkitOption* option = toolkitOption(argument, toolkit, joined);
    if (option == nullptr) {
      return command_line::Refuse{"unknown option " + argument +
                                  " (Kestrune --help lists the options)"};
    }
    if (joined || !option->valueFollows) {
      continue;
    }
    if (last) {
      return command_line::Refuse{argument + " needs a value"};
    }
    ++index;
  }
  if (check) {
    return *check;
  }
  return launch;
}

std::string_view commandLineHelp() {
  return kHelp;
}

std::string versionText(const lumaro::platform::BundleInformation& bundle) {
  return "Kestrune " + bundle.shortVersion().value_or("unknown") + " " +
         FirstUseDiagnosticSnapshot::buildIdentityFields(bundle.infoDictionary()) + "\n";
}

}  // namespace kestrune
