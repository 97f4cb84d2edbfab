#pragma once

// What the outside tools of the independent checks (sox, ffprobe, pactl) report: a shell
// command's output and the figures in it.

#include <optional>
#include <string>
#include <string_view>

namespace lumaro::test {

// Runs the command through the shell and returns what it wrote to its standard output (append
// " 2>&1" to the command to have its errors too); empty when it could not be started.
std::string commandOutput(const std::string& command);

// The number that follows the label in a tool's report, such as sox's "RMS     amplitude:"; none
// when the label is not there.
std::optional<double> numberAfter(std::string_view report, std::string_view label);

}  // namespace lumaro::test
