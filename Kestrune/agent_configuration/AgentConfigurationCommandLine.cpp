// The command's spine: its options, its two log lines, the printed result and the exit status.

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "Foundation/Log.h"
#include "Kestrune/agent_configuration/AgentConfigurationCommand.h"
#include "Kestrune/agent_configuration/TemporaryUserDefaults.h"

namespace kestrune {

namespace {

// Writes all of `bytes`, however the descriptor splits them; false when it refuses.
bool writeAll(int output, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(output, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

std::string loggedValue(const std::optional<std::string>& value, std::string_view absent) {
  return value ? *value : std::string(absent);
}

}  // namespace

AgentConfigurationCommand::Options AgentConfigurationCommand::parse(
    std::span<const std::string> arguments) {
  Options options;
  for (auto argument = arguments.begin(); argument != arguments.end(); ++argument) {
    if (*argument == "--json") {
      options.json = true;
    } else if (*argument == "--verify") {
      options.verify = true;
    } else if (*argument == "--auto") {
      options.automatic = true;
    } else if (*argument == "--control-source" || *argument == "--voice-tool") {
      const auto value = std::next(argument);
      if (value == arguments.end()) {
        break;
      }
      if (*argument == "--control-source") {
        options.controlSource = lumaro::fromRaw<OnboardingControlSource>(*value);
      } else {
        options.voiceTool = lumaro::fromRaw<OnboardingVoiceTool>(*value);
      }
      argument = value;
    }
  }
  return options;
}

int AgentConfigurationCommand::run(std::span<const std::string> arguments, int output) {
  // What killed runs of the command and the screenshot modes left in the preferences folder.
  TemporaryUserDefaults::removeStaleSuites(context_.preferencesFolder, context_.applicationDomain,
                                           context_.clock);
  const Options options = parse(arguments);
  lumaro::writeLog(std::string("ONBOARDING AI_CONFIG request=true mode=") +
                   (options.verify ? "verify" : "configure"));
  const AgentConfigurationResult result = options.verify ? verify() : configure(options);
  lumaro::writeLog("ONBOARDING AI_CONFIG outcome=" + std::string(lumaro::toRaw(result.status)) +
                   " reason=" + loggedValue(result.reason, "none") +
                   " control_source=" + loggedValue(result.controlSource, "unknown") +
                   " tool=" + loggedValue(result.voiceTool, "unknown"));
  if (!write(result, options.json, output)) {
    const int error = errno;
    std::fprintf(stderr, "Kestrune: the result could not be written: %s\n", std::strerror(error));
  }
  return result.exitStatus();
}

bool AgentConfigurationCommand::write(const AgentConfigurationResult& result, bool json,
                                      int output) {
  if (json) {
    return writeAll(output, encodeJson(result)) && writeAll(output, "\n");
  }
  std::string line(lumaro::toRaw(result.status));
  if (result.reason) {
    line += ": " + *result.reason;
  }
  return writeAll(output, line + "\n");
}

}  // namespace kestrune
