#pragma once

// The cmux terminal's own command-line tool as the keyboard output uses it: where the tool is
// found, one run of it, the question which terminal surface is current (and the reading of its
// answer) and the argument that asks cmux to focus a surface. Pure functions apart from the run;
// any thread.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Time.h"
#include "Platform/child_process/ChildProcesses.h"
#include "Platform/environment/ProcessEnvironment.h"

namespace kestrune {

inline constexpr std::string_view kCmuxBundleIdentifier = "com.cmuxterm.app";
// Every run of the tool ends within this time (and the grace of its stopping).
inline constexpr lumaro::Duration kCmuxCommandTimeout = std::chrono::seconds(1);

// The outcome of one run of the tool.
using CmuxCommandResult = lumaro::platform::ChildProcessResult;

// Runs the tool once with the arguments: what the remote procedure calls go through.
using CmuxCommandRunner = std::function<CmuxCommandResult(const std::filesystem::path& executable,
                                                          const std::vector<std::string>& arguments,
                                                          lumaro::Duration timeout)>;

// The tool's arguments that ask for the current surface: "rpc", "surface.current", "{}".
std::vector<std::string> cmuxCurrentSurfaceArguments();
// The tool's arguments that focus the surface; none when its argument cannot be written.
std::optional<std::vector<std::string>> cmuxFocusSurfaceArguments(std::string_view surfaceID);

// The first executable tool of: the two places inside the application bundle, each absolute
// directory of "PATH" in order (empty and relative entries are skipped, so nothing in the
// working directory is ever run), then the two fixed install places. None when no place holds
// one.
std::optional<std::filesystem::path> cmuxCLIURL(
    const std::filesystem::path& applicationURL,
    const lumaro::platform::EnvironmentVariables& environment,
    const std::function<bool(const std::filesystem::path&)>& isExecutableFile);

// Runs the tool once through the host's child processes.
CmuxCommandResult runCmuxCommand(lumaro::platform::ChildProcesses& processes,
                                 const std::filesystem::path& executable,
                                 const std::vector<std::string>& arguments,
                                 lumaro::Duration timeout);

// The current surface's identifier, exactly as the reply wrote it, when the reply of the
// current-surface call is a JSON object naming a surface whose identifier is a UUID and whose
// kind ("surface_type" when it is a string, else "type") is "terminal" in any letter case.
// None for every other reply.
std::optional<std::string> cmuxCurrentTerminalSurface(std::string_view reply);

// The JSON text {"surface_id":"<id>"}: sorted keys, no white space, every character outside
// printable ASCII escaped. None when the identifier is not valid UTF-8.
std::optional<std::string> cmuxFocusArgument(std::string_view surfaceID);

}  // namespace kestrune
