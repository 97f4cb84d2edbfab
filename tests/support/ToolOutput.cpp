#include "tests/support/ToolOutput.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "tests/support/TemporaryFolder.h"

namespace lumaro::test {

std::string commandOutput(const std::string& command) {
  std::string output;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    while (const std::size_t read = std::fread(buffer, 1, sizeof buffer, pipe)) {
      output.append(buffer, read);
    }
    ::pclose(pipe);
  }
  return output;
}

std::string pythonOutputOverLines(const std::filesystem::path& script,
                                  const std::vector<std::string>& lines) {
  TemporaryFolder folder;
  const auto path = folder / "lines.txt";
  {
    std::ofstream file(path);
    for (const std::string& line : lines) {
      file << line << '\n';
    }
  }
  return commandOutput(std::string(LUMARO_ORACLE_PYTHON) + " '" + (sourceRoot() / script).string() +
                       "' '" + path.string() + "' 2>&1");
}

std::optional<double> numberAfter(std::string_view report, std::string_view label) {
  const std::size_t at = report.find(label);
  if (at == std::string_view::npos) {
    return std::nullopt;
  }
  const std::string rest(report.substr(at + label.size()));
  return std::strtod(rest.c_str(), nullptr);
}

}  // namespace lumaro::test
