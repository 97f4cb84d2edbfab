#pragma once

// What the outside tools of the independent checks (sox, ffprobe, pactl) report: a shell
// command's output and the figures in it.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumaro::test {

// Runs the command through the shell and returns what it wrote to its standard output (append
// " 2>&1" to the command to have its errors too); empty when it could not be started.
std::string commandOutput(const std::string& command);

// What the Python program at `script` (relative to the source root) prints, its errors included,
// when the system Python runs it over a file of `lines`, one a line, as the log grammars are.
std::string pythonOutputOverLines(const std::filesystem::path& script,
                                  const std::vector<std::string>& lines);

// The number that follows the label in a tool's report, such as sox's "RMS     amplitude:"; none
// when the label is not there.
std::optional<double> numberAfter(std::string_view report, std::string_view label);

}  // namespace lumaro::test
