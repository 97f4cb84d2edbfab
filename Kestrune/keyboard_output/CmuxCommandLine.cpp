#include "Kestrune/keyboard_output/CmuxCommandLine.h"

#include <nlohmann/json.hpp>

#include "Foundation/Uuid.h"
#include "Foundation/json/Json.h"
#include "Platform/text/TextServices.h"

namespace kestrune {

namespace {

constexpr std::string_view kCmuxToolName = "cmux";

}  // namespace

std::vector<std::string> cmuxCurrentSurfaceArguments() {
  return {"rpc", "surface.current", "{}"};
}

std::optional<std::vector<std::string>> cmuxFocusSurfaceArguments(std::string_view surfaceID) {
  std::optional<std::string> argument = cmuxFocusArgument(surfaceID);
  if (!argument) {
    return std::nullopt;
  }
  return std::vector<std::string>{"rpc", "surface.focus", std::move(*argument)};
}

std::optional<std::filesystem::path> cmuxCLIURL(
    const std::filesystem::path& applicationURL,
    const lumaro::platform::EnvironmentVariables& environment,
    const std::function<bool(const std::filesystem::path&)>& isExecutableFile) {
  std::vector<std::filesystem::path> places = {
      applicationURL / "Contents" / "bin" / kCmuxToolName,
      applicationURL / "Contents" / "Resources" / "bin" / kCmuxToolName};
  if (auto path = environment.find("PATH"); path != environment.end()) {
    std::string_view rest = path->second;
    while (true) {
      const std::size_t colon = rest.find(':');
      const std::string_view entry = rest.substr(0, colon);
      if (!entry.empty() && entry.front() == '/') {
        places.push_back(std::filesystem::path(entry) / kCmuxToolName);
      }
      if (colon == std::string_view::npos) {
        break;
      }
      rest.remove_prefix(colon + 1);
    }
  }
  places.emplace_back("/opt/homebrew/bin/cmux");
  places.emplace_back("/usr/local/bin/cmux");
  for (const auto& place : places) {
    if (isExecutableFile(place)) {
      return place;
    }
  }
  return std::nullopt;
}

CmuxCommandResult runCmuxCommand(lumaro::platform::ChildProcesses& processes,
                                 const std::filesystem::path& executable,
                                 const std::vector<std::string>& arguments,
                                 lumaro::Duration timeout) {
  return processes.run(executable, arguments, timeout);
}

std::optional<std::string> cmuxCurrentTerminalSurface(std::string_view reply) {
  const auto read = lumaro::json::parse(reply);
  if (!read || !read->is_object()) {
    return std::nullopt;
  }
  const lumaro::json::Json& parsed = *read;
  const auto identifier = parsed.find("surface_id");
  if (identifier == parsed.end() || !identifier->is_string()) {
    return std::nullopt;
  }
  const auto& text = identifier->get_ref<const std::string&>();
  if (!lumaro::Uuid::parse(text)) {
    return std::nullopt;
  }
  const std::string* kind = nullptr;
  for (const char* key : {"surface_type", "type"}) {
    if (const auto found = parsed.find(key); found != parsed.end() && found->is_string()) {
      kind = &found->get_ref<const std::string&>();
      break;
    }
  }
  using lumaro::platform::text::FoldOptions;
  if (!kind ||
      lumaro::platform::text::folded(*kind, FoldOptions{.caseInsensitive = true}) != "terminal") {
    return std::nullopt;
  }
  return text;
}

std::optional<std::string> cmuxFocusArgument(std::string_view surfaceID) {
  try {
    nlohmann::json argument = nlohmann::json::object();
    argument["surface_id"] = std::string(surfaceID);
    return argument.dump(-1, ' ', true);
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;
  }
}

}  // namespace kestrune
