#pragma once

// A scripted run of the application on the simulated host: the user-defaults values written
// before the settings load, the simulated remotes, and the timed steps a runner plays against
// the running application (SimulationScenarioRunner). Read from a JSON file named by
// "KESTRUNE_SIM_SCENARIO"; a file that would not run to its end is refused whole, naming the
// step, before anything starts. Plain values; any thread.
//
//   { "defaults": { "<key>": <value>, ... },
//     "applications": [ { "bundleIdentifier": "com.google.Chrome", "name": "Google Chrome" } ],
//     "remotes": [ { "name": "living-room", "model": "rc003", "advertisedName": "XMRM-010",
//                    "bluetoothIdentifier": "<UUID>", "serial": "…", "bonded": true,
//                    "bindings": [ { "button": "ok", "trigger": "doubleClick",
//                                    "action": "commandCopy" } ] } ],
//     "steps": [ { "do": "attach", "remote": "living-room", "delay": 0.5 },
//                { "do": "click", "remote": "living-room", "button": "ok" },
//                { "do": "voice", "remote": "living-room", "wav": "speech.wav",
//                  "phrase": "Turn on the living room lights." },
//                { "do": "frontmost", "application": "com.apple.Terminal", "field": "prompt" },
//                { "do": "expect", "line": "TRANSCRIPT CAPTURE saved", "within": 5 },
//                { "do": "quit" } ] }
//
// Every step may carry "delay", the seconds it waits after the step before it. "press",
// "release" and "click" name a button of the remote; "voice" holds the remote's voice button
// while the WAV file streams and releases it once the audio has gone out (the file is in the
// scenario's folder: its name holds no "/" or ".."). "expect" waits up to
// "within" seconds (2 when absent) for a log line containing "line", or an observation of the
// simulated desktop containing "observation"; with "absent": true it checks that none has been
// seen so far. The last step quits.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Foundation/Expected.h"
#include "Foundation/Time.h"
#include "Foundation/Uuid.h"
#include "Kestrune/remote_buttons/ButtonAction.h"
#include "Kestrune/remote_buttons/RemoteButton.h"
#include "Kestrune/remote_profiles/XiaomiRemoteModel.h"

namespace kestrune {

// What a gesture of a button does on a remote's profile.
struct ScenarioBinding {
  RemoteButton button = RemoteButton::ok;
  ButtonTrigger trigger = ButtonTrigger::singleClick;
  ButtonAction action = ButtonAction::disabled;

  friend bool operator==(const ScenarioBinding&, const ScenarioBinding&) = default;
};

struct ScenarioRemote {
  std::string name;  // how the steps name it
  XiaomiRemoteModel model = XiaomiRemoteModel::rc003;
  std::string advertisedName;
  lumaro::Uuid bluetoothIdentifier{};
  std::string serial;
  bool bonded = true;
  // Whether the settings start with its profile; without one the application registers the
  // remote itself when it first connects, as for a remote the user has just paired.
  bool profile = true;
  // Set on its profile when it is seeded.
  std::vector<ScenarioBinding> bindings;

  friend bool operator==(const ScenarioRemote&, const ScenarioRemote&) = default;
};

// An application the simulated desktop has installed.
struct ScenarioApplication {
  std::string bundleIdentifier;
  std::string name;

  friend bool operator==(const ScenarioApplication&, const ScenarioApplication&) = default;
};

// A user-defaults value, as JSON text ("true", "\"right_option\"", "[1,2]").
struct ScenarioDefault {
  std::string key;
  std::string json;

  friend bool operator==(const ScenarioDefault&, const ScenarioDefault&) = default;
};

namespace scenario {

struct Attach {
  std::string remote;
  friend bool operator==(const Attach&, const Attach&) = default;
};
struct Detach {
  std::string remote;
  friend bool operator==(const Detach&, const Detach&) = default;
};
enum class ButtonMotion { press, release, click };
struct Button {
  std::string remote;
  RemoteButton button = RemoteButton::ok;
  ButtonMotion motion = ButtonMotion::click;
  friend bool operator==(const Button&, const Button&) = default;
};
struct Voice {
  std::string remote;
  std::filesystem::path wav;  // a file in the scenario's folder: no "/" or ".." in the name
  // What the WAV file says, which the voice tool's stand-in types once it has heard it.
  std::optional<std::string> phrase;
  friend bool operator==(const Voice&, const Voice&) = default;
};
struct Frontmost {
  std::string application;           // bundle identifier
  std::optional<std::string> field;  // the focused text field's title
  friend bool operator==(const Frontmost&, const Frontmost&) = default;
};
struct Wait {
  friend bool operator==(const Wait&, const Wait&) = default;
};
enum class ExpectSource { logLine, observation };
struct Expect {
  ExpectSource source = ExpectSource::logLine;
  std::string text;  // found anywhere in a line
  lumaro::Duration within = lumaro::fromSeconds(2);
  bool absent = false;
  friend bool operator==(const Expect&, const Expect&) = default;
};
struct Quit {
  friend bool operator==(const Quit&, const Quit&) = default;
};

}  // namespace scenario

using ScenarioAction =
    std::variant<scenario::Attach, scenario::Detach, scenario::Button, scenario::Voice,
                 scenario::Frontmost, scenario::Wait, scenario::Expect, scenario::Quit>;

struct ScenarioStep {
  lumaro::Duration delay{};  // after the step before
  ScenarioAction action;

  friend bool operator==(const ScenarioStep&, const ScenarioStep&) = default;
};

struct SimulationScenario {
  std::vector<ScenarioDefault> defaults;
  std::vector<ScenarioApplication> applications;
  std::vector<ScenarioRemote> remotes;
  std::vector<ScenarioStep> steps;

  const ScenarioRemote* remote(std::string_view name) const;
  friend bool operator==(const SimulationScenario&, const SimulationScenario&) = default;
};

// Why a scenario is refused: where (a top-level section, or a step by its number from 1) and
// what is wrong there.
struct ScenarioError {
  std::optional<std::size_t> step;  // 1-based
  std::string problem;

  // "<file>: step 3: …" or "<file>: …".
  std::string description(const std::filesystem::path& file) const;
  friend bool operator==(const ScenarioError&, const ScenarioError&) = default;
};

// The longest delay, wait or expectation a step may ask for, so a scenario always ends.
inline constexpr double kScenarioLongestStepSeconds = 600;

lumaro::Expected<SimulationScenario, ScenarioError> parseSimulationScenario(std::string_view text);

// The name of the step's action, as the file writes it ("click", "voice", ...).
std::string_view actionName(const ScenarioAction& action);

}  // namespace kestrune
