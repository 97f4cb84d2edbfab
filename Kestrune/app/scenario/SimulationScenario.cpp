#include "Kestrune/app/scenario/SimulationScenario.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "Foundation/EnumTable.h"
#include "Foundation/json/Json.h"

namespace kestrune {

namespace {

using lumaro::json::Json;
using ScenarioResult = lumaro::Expected<SimulationScenario, ScenarioError>;

ScenarioError refusal(std::string problem, std::optional<std::size_t> step = std::nullopt) {
  return ScenarioError{step, std::move(problem)};
}

std::string inQuotes(std::string_view text) {
  return "\"" + std::string(text) + "\"";
}

// The keys an object may have; the first other one is named.
std::optional<std::string> unknownKey(const Json& object, std::initializer_list<const char*> keys) {
  for (const auto& [key, value] : object.items()) {
    if (std::none_of(keys.begin(), keys.end(), [&](const char* known) { return key == known; })) {
      return key;
    }
  }
  return std::nullopt;
}

// A step's fields, each read once; the first problem is kept.
class StepFields {
 public:
  explicit StepFields(const Json& object) : object_(object) {}

  std::optional<std::string> text(const char* key, bool required = true) {
    const auto found = object_.find(key);
    if (found == object_.end()) {
      if (required) {
        fail(std::string("needs ") + inQuotes(key));
      }
      return std::nullopt;
    }
    if (!found->is_string() || found->get_ref<const std::string&>().empty()) {
      fail(inQuotes(key) + " must be non-empty text");
      return std::nullopt;
    }
    return found->get<std::string>();
  }

  // Seconds from 0 to the longest a step may take.
  std::optional<lumaro::Duration> seconds(const char* key) {
    const auto found = object_.find(key);
    if (found == object_.end()) {
      return std::nullopt;
    }
    if (!found->is_number() || !std::isfinite(found->get<double>()) || found->get<double>() < 0 ||
        found->get<double>() > kScenarioLongestStepSeconds) {
      fail(inQuotes(key) + " must be seconds from 0 to " +
           std::to_string(static_cast<int>(kScenarioLongestStepSeconds)));
      return std::nullopt;
    }
    return lumaro::fromSeconds(found->get<double>());
  }

  bool flag(const char* key) {
    const auto found = object_.find(key);
    if (found == object_.end()) {
      return false;
    }
    if (!found->is_boolean()) {
      fail(inQuotes(key) + " must be true or false");
      return false;
    }
    return found->get<bool>();
  }

  void fail(std::string problem) {
    if (!problem_) {
      problem_ = std::move(problem);
    }
  }
  const std::optional<std::string>& problem() const { return problem_; }

 private:
  const Json& object_;
  std::optional<std::string> problem_;
};

lumaro::Expected<ScenarioBinding, std::string> readBinding(const Json& object) {
  const std::string wanted =
      "each binding needs a \"button\", a \"trigger\" and an \"action\" by their names";
  if (!object.is_object() || unknownKey(object, {"button", "trigger", "action"})) {
    return lumaro::unexpected(wanted);
  }
  StepFields fields(object);
  const auto button = fields.text("button");
  const auto trigger = fields.text("trigger");
  const auto action = fields.text("action");
  if (fields.problem()) {
    return lumaro::unexpected(wanted);
  }
  const auto parsedButton = lumaro::fromRaw<RemoteButton>(*button);
  const auto parsedTrigger = lumaro::fromRaw<ButtonTrigger>(*trigger);
  const auto parsedAction = lumaro::fromRaw<ButtonAction>(*action);
  if (!parsedButton) {
    return lumaro::unexpected("no button is named " + inQuotes(*button));
  }
  if (!parsedTrigger) {
    return lumaro::unexpected("no trigger is named " + inQuotes(*trigger));
  }
  if (!parsedAction) {
    return lumaro::unexpected("no action is named " + inQuotes(*action));
  }
  return ScenarioBinding{*parsedButton, *parsedTrigger, *parsedAction};
}

lumaro::Expected<ScenarioRemote, std::string> readRemote(const Json& object) {
  if (!object.is_object()) {
    return lumaro::unexpected(std::string("must be an object"));
  }
  if (auto key = unknownKey(object, {"name", "model", "advertisedName", "bluetoothIdentifier",
                                     "serial", "bonded", "profile", "bindings"})) {
    return lumaro::unexpected("has an unknown key " + inQuotes(*key));
  }
  StepFields fields(object);
  ScenarioRemote remote;
  remote.name = fields.text("name").value_or("");
  const auto model = fields.text("model");
  remote.advertisedName = fields.text("advertisedName").value_or("");
  const auto identifier = fields.text("bluetoothIdentifier");
  remote.serial = fields.text("serial").value_or("");
  remote.bonded = !object.contains("bonded") || fields.flag("bonded");
  remote.profile = !object.contains("profile") || fields.flag("profile");
  if (fields.problem()) {
    return lumaro::unexpected(*fields.problem());
  }
  const auto parsedModel = lumaro::fromRaw<XiaomiRemoteModel>(*model);
  if (!parsedModel) {
    return lumaro::unexpected("has an unknown model " + inQuotes(*model));
  }
  if (*parsedModel != XiaomiRemoteModel::rc001 && *parsedModel != XiaomiRemoteModel::rc003) {
    return lumaro::unexpected("model " + inQuotes(*model) +
                              " has no simulated remote (only \"rc001\" and \"rc003\")");
  }
  remote.model = *parsedModel;
  const auto uuid = lumaro::Uuid::parse(*identifier);
  if (!uuid) {
    return lumaro::unexpected(inQuotes(*identifier) + " is not a Bluetooth identifier (a UUID)");
  }
  remote.bluetoothIdentifier = *uuid;
  if (const auto bindings = object.find("bindings"); bindings != object.end()) {
    if (!bindings->is_array()) {
      return lumaro::unexpected(std::string("\"bindings\" must be a list"));
    }
    if (!remote.profile && !bindings->empty()) {
      return lumaro::unexpected(std::string("has \"bindings\" but no profile to set them on"));
    }
    for (const Json& entry : *bindings) {
      auto binding = readBinding(entry);
      if (!binding) {
        return lumaro::unexpected(binding.error());
      }
      remote.bindings.push_back(*binding);
    }
  }
  return remote;
}

// A user-defaults value holds no null anywhere: a property list has none.
bool holdsNull(const Json& value) {
  if (value.is_null()) {
    return true;
  }
  if (value.is_structured()) {
    for (const Json& item : value) {
      if (holdsNull(item)) {
        return true;
      }
    }
  }
  return false;
}

// What each remote is doing as the steps go by, so a step that could not happen is refused.
struct RemoteState {
  bool attached = false;
  std::set<RemoteButton> held;
};

class StepReader {
 public:
  explicit StepReader(const SimulationScenario& scenario) {
    for (const ScenarioRemote& remote : scenario.remotes) {
      remotes_[remote.name];
    }
  }

  lumaro::Expected<ScenarioStep, std::string> read(const Json& object) {
    if (!object.is_object()) {
      return lumaro::unexpected(std::string("must be an object"));
    }
    StepFields fields(object);
    const auto action = fields.text("do");
    if (!action) {
      return lumaro::unexpected(*fields.problem());
    }
    ScenarioStep step;
    step.delay = fields.seconds("delay").value_or(lumaro::Duration::zero());
    auto made = make(*action, object, fields);
    if (fields.problem()) {
      return lumaro::unexpected(*action + ": " + *fields.problem());
    }
    if (!made) {
      return lumaro::unexpected(*action + ": " + made.error());
    }
    step.action = std::move(*made);
    return step;
  }

 private:
  using Made = lumaro::Expected<ScenarioAction, std::string>;

  Made make(const std::string& action, const Json& object, StepFields& fields) {
    if (action == "attach" || action == "detach") {
      if (auto key = unknownKey(object, {"do", "delay", "remote"})) {
        return unknown(*key);
      }
      const auto name = fields.text("remote");
      if (!name) {
        return Made(scenario::Wait{});
      }
      RemoteState* state = remote(*name);
      if (!state) {
        return lumaro::unexpected("no remote is named " + inQuotes(*name));
      }
      if (action == "attach") {
        if (state->attached) {
          return lumaro::unexpected("remote " + inQuotes(*name) + " is attached already");
        }
        state->attached = true;
        return Made(scenario::Attach{*name});
      }
      if (!state->attached) {
        return lumaro::unexpected("remote " + inQuotes(*name) + " is not attached");
      }
      *state = {};
      return Made(scenario::Detach{*name});
    }
    if (action == "press" || action == "release" || action == "click") {
      if (auto key = unknownKey(object, {"do", "delay", "remote", "button"})) {
        return unknown(*key);
      }
      const auto name = fields.text("remote");
      const auto buttonName = fields.text("button");
      if (!name || !buttonName) {
        return Made(scenario::Wait{});
      }
      RemoteState* state = attachedRemote(*name);
      if (!state) {
        return lumaro::unexpected(missing(*name));
      }
      const auto button = lumaro::fromRaw<RemoteButton>(*buttonName);
      if (!button) {
        return lumaro::unexpected("no button is named " + inQuotes(*buttonName));
      }
      scenario::Button step{*name, *button, scenario::ButtonMotion::click};
      const bool held = state->held.contains(*button);
      if (action == "press") {
        if (held) {
          return lumaro::unexpected(inQuotes(*buttonName) + " is held already");
        }
        state->held.insert(*button);
        step.motion = scenario::ButtonMotion::press;
      } else if (action == "release") {
        if (!held) {
          return lumaro::unexpected(inQuotes(*buttonName) + " is not held");
        }
        state->held.erase(*button);
        step.motion = scenario::ButtonMotion::release;
      } else if (held) {
        return lumaro::unexpected(inQuotes(*buttonName) + " is held");
      }
      return Made(step);
    }
    if (action == "voice") {
      if (auto key = unknownKey(object, {"do", "delay", "remote", "wav", "phrase"})) {
        return unknown(*key);
      }
      const auto name = fields.text("remote");
      const auto wav = fields.text("wav");
      const auto phrase = fields.text("phrase", false);
      if (!name || !wav) {
        return Made(scenario::Wait{});
      }
      // The run command writes the spoken phrase into this file: it stays in the folder.
      if (wav->empty() || wav->find('/') != std::string::npos ||
          wav->find("..") != std::string::npos || wav->find('\0') != std::string::npos) {
        return lumaro::unexpected(std::string(
            "\"wav\" must name a file in the scenario's folder, without \"/\" or \"..\""));
      }
      if (!attachedRemote(*name)) {
        return lumaro::unexpected(missing(*name));
      }
      return Made(scenario::Voice{*name, *wav, phrase});
    }
    if (action == "frontmost") {
      if (auto key = unknownKey(object, {"do", "delay", "application", "field"})) {
        return unknown(*key);
      }
      const auto application = fields.text("application");
      const auto field = fields.text("field", false);
      return Made(scenario::Frontmost{application.value_or(""), field});
    }
    if (action == "wait") {
      if (auto key = unknownKey(object, {"do", "delay"})) {
        return unknown(*key);
      }
      return Made(scenario::Wait{});
    }
    if (action == "expect") {
      if (auto key =
              unknownKey(object, {"do", "delay", "line", "observation", "within", "absent"})) {
        return unknown(*key);
      }
      if (object.contains("line") == object.contains("observation")) {
        return lumaro::unexpected(std::string("needs either \"line\" or \"observation\""));
      }
      scenario::Expect step;
      const bool line = object.contains("line");
      step.source = line ? scenario::ExpectSource::logLine : scenario::ExpectSource::observation;
      step.text = fields.text(line ? "line" : "observation").value_or("");
      step.within = fields.seconds("within").value_or(step.within);
      step.absent = fields.flag("absent");
      if (step.absent && object.contains("within")) {
        return lumaro::unexpected(std::string("an absence is checked at once: drop \"within\""));
      }
      return Made(step);
    }
    if (action == "quit") {
      if (auto key = unknownKey(object, {"do", "delay"})) {
        return unknown(*key);
      }
      return Made(scenario::Quit{});
    }
    return lumaro::unexpected("unknown action " + inQuotes(action));
  }

  static lumaro::Unexpected<std::string> unknown(const std::string& key) {
    return lumaro::unexpected("unknown key " + inQuotes(key));
  }

  std::string missing(const std::string& name) {
    return remote(name) ? "remote " + inQuotes(name) + " is not attached"
                        : "no remote is named " + inQuotes(name);
  }

  RemoteState* remote(const std::string& name) {
    const auto found = remotes_.find(name);
    return found == remotes_.end() ? nullptr : &found->second;
  }

  RemoteState* attachedRemote(const std::string& name) {
    RemoteState* state = remote(name);
    return state && state->attached ? state : nullptr;
  }

  std::map<std::string, RemoteState> remotes_;
};

lumaro::Expected<void, ScenarioError> readHead(const Json& root, SimulationScenario& scenario) {
  if (const auto found = root.find("defaults"); found != root.end()) {
    if (!found->is_object()) {
      return lumaro::unexpected(refusal("\"defaults\" must be an object of keys and values"));
    }
    for (const auto& [key, value] : found->items()) {
      if (key.empty() || holdsNull(value)) {
        return lumaro::unexpected(
            refusal("default " + inQuotes(key) + " needs a key and a value without null"));
      }
      scenario.defaults.push_back({key, value.dump()});
    }
  }
  if (const auto found = root.find("applications"); found != root.end()) {
    if (!found->is_array()) {
      return lumaro::unexpected(refusal("\"applications\" must be a list"));
    }
    for (const Json& entry : *found) {
      const auto refused = [] {
        return lumaro::unexpected(
            refusal("each application needs exactly a \"bundleIdentifier\" and a \"name\""));
      };
      if (!entry.is_object()) {
        return refused();
      }
      StepFields fields(entry);
      const auto identifier = fields.text("bundleIdentifier");
      const auto name = fields.text("name");
      if (fields.problem() || unknownKey(entry, {"bundleIdentifier", "name"})) {
        return refused();
      }
      scenario.applications.push_back({*identifier, *name});
    }
  }
  const auto remotes = root.find("remotes");
  if (remotes == root.end() || !remotes->is_array() || remotes->empty()) {
    return lumaro::unexpected(refusal("\"remotes\" must list at least one remote"));
  }
  std::set<std::string> names;
  std::set<lumaro::Uuid> identifiers;
  for (std::size_t i = 0; i < remotes->size(); ++i) {
    auto remote = readRemote((*remotes)[i]);
    const std::string where = "remote " + std::to_string(i + 1) + " ";
    if (!remote) {
      return lumaro::unexpected(refusal(where + remote.error()));
    }
    if (!names.insert(remote->name).second) {
      return lumaro::unexpected(refusal(where + "repeats the name " + inQuotes(remote->name)));
    }
    if (!identifiers.insert(remote->bluetoothIdentifier).second) {
      return lumaro::unexpected(refusal(where + "repeats a Bluetooth identifier"));
    }
    scenario.remotes.push_back(std::move(*remote));
  }
  return {};
}

}  // namespace

const ScenarioRemote* SimulationScenario::remote(std::string_view name) const {
  for (const ScenarioRemote& candidate : remotes) {
    if (candidate.name == name) {
      return &candidate;
    }
  }
  return nullptr;
}

std::string ScenarioError::description(const std::filesystem::path& file) const {
  std::string text = file.string() + ": ";
  if (step) {
    text += "step " + std::to_string(*step) + ": ";
  }
  return text + problem;
}

std::string_view actionName(const ScenarioAction& action) {
  struct Namer {
    std::string_view operator()(const scenario::Attach&) const { return "attach"; }
    std::string_view operator()(const scenario::Detach&) const { return "detach"; }
    std::string_view operator()(const scenario::Button& step) const {
      switch (step.motion) {
        case scenario::ButtonMotion::press:
          return "press";
        case scenario::ButtonMotion::release:
          return "release";
        case scenario::ButtonMotion::click:
          break;
      }
      return "click";
    }
    std::string_view operator()(const scenario::Voice&) const { return "voice"; }
    std::string_view operator()(const scenario::Frontmost&) const { return "frontmost"; }
    std::string_view operator()(const scenario::Wait&) const { return "wait"; }
    std::string_view operator()(const scenario::Expect&) const { return "expect"; }
    std::string_view operator()(const scenario::Quit&) const { return "quit"; }
  };
  return std::visit(Namer{}, action);
}

ScenarioResult parseSimulationScenario(std::string_view text) {
  auto parsed = lumaro::json::parse(text);
  if (!parsed) {
    return lumaro::unexpected(refusal("not JSON (" + parsed.error().detail + ")"));
  }
  const Json& root = *parsed;
  if (!root.is_object()) {
    return lumaro::unexpected(refusal("must be a JSON object"));
  }
  if (auto key = unknownKey(root, {"defaults", "applications", "remotes", "steps"})) {
    return lumaro::unexpected(refusal("unknown key " + inQuotes(*key)));
  }
  SimulationScenario scenario;
  if (auto head = readHead(root, scenario); !head) {
    return lumaro::unexpected(head.error());
  }
  const auto steps = root.find("steps");
  if (steps == root.end() || !steps->is_array() || steps->empty()) {
    return lumaro::unexpected(refusal("\"steps\" must list at least one step"));
  }
  StepReader reader(scenario);
  for (std::size_t i = 0; i < steps->size(); ++i) {
    if (!scenario.steps.empty() &&
        std::holds_alternative<scenario::Quit>(scenario.steps.back().action)) {
      return lumaro::unexpected(refusal("comes after the quit", i + 1));
    }
    auto step = reader.read((*steps)[i]);
    if (!step) {
      return lumaro::unexpected(refusal(step.error(), i + 1));
    }
    scenario.steps.push_back(std::move(*step));
  }
  if (!std::holds_alternative<scenario::Quit>(scenario.steps.back().action)) {
    return lumaro::unexpected(
        refusal("the last step must quit, so the run ends by itself", scenario.steps.size()));
  }
  return scenario;
}

}  // namespace kestrune
