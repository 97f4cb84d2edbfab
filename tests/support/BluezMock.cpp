#include "tests/support/BluezMock.h"

#include <cstdlib>
#include <sstream>

#include "tests/support/TemporaryFolder.h"

namespace lumaro::test {

namespace {

std::vector<std::string> mockCommand(const BluezMock::Remote& remote) {
  std::vector<std::string> words{
      kDbusmockPython, (sourceRoot() / "tests/support/bluez_mock.py").string(),
      "--name",        remote.name,
      "--model",       remote.modelNumber};
  if (remote.connected) {
    words.emplace_back("--connected");
  }
  return words;
}

}  // namespace

BluezMock::BluezMock(Remote remote) : process_(mockCommand(remote)) {
  if (process_.firstLine().starts_with("unix:")) {
    address_ = process_.firstLine();
  }
}

std::string BluezMock::skipReason() const {
  return available() ? std::string()
                     : "python3-dbusmock's bluez5 mock did not start (python3-dbusmock and "
                       "dbus-daemon are needed)";
}

bool BluezMock::required() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && *ci != '\0';
}

std::optional<std::string> BluezMock::command(const std::string& line) {
  const auto answer = available() ? process_.ask(line) : std::nullopt;
  if (answer == "ok") {
    return std::string();
  }
  if (answer && answer->starts_with("ok ")) {
    return answer->substr(3);
  }
  return std::nullopt;
}

bool BluezMock::notify(const std::string& characteristic, const Bytes& value) {
  return run("notify " + characteristic + " " + toHex(value));
}

std::vector<Bytes> BluezMock::writes() {
  std::vector<Bytes> found;
  std::istringstream words(command("writes").value_or(""));
  for (std::string word; words >> word;) {
    if (auto bytes = fromHex(word)) {
      found.push_back(std::move(*bytes));
    }
  }
  return found;
}

int BluezMock::calls(const std::string& method) {
  const auto answer = command("calls " + method);
  return answer ? std::atoi(answer->c_str()) : -1;
}

}  // namespace lumaro::test
