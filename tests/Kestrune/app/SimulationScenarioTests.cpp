// Reading a scripted simulated-remote run: a whole scenario reads into its values, and a file that
// could not run to its end is refused, naming the step and what is wrong with it.

#include "Kestrune/app/scenario/SimulationScenario.h"

#include <gtest/gtest.h>

#include <string>

namespace kestrune {
namespace {

constexpr const char* kRemoteIdentifier = "5E4C1A2B-0000-4000-8000-00000000A003";

// A scenario with one rc003 remote named "living-room" and the given steps.
std::string withSteps(const std::string& steps) {
  return R"({"remotes": [{"name": "living-room", "model": "rc003", "advertisedName": "XMRM-010",
             "bluetoothIdentifier": ")" +
         std::string(kRemoteIdentifier) + R"(", "serial": "S-1"}],
           "steps": [)" +
         steps + "]}";
}

TEST(SimulationScenario, ReadsDefaultsRemotesAndEveryKindOfStep) {
  const auto scenario = parseSimulationScenario(R"({
    "defaults": {"voiceInputKey": "right_option", "voiceKeyMappingEnabled": true},
    "applications": [{"bundleIdentifier": "com.google.Chrome", "name": "Google Chrome"}],
    "remotes": [{"name": "living-room", "model": "rc003", "advertisedName": "XMRM-010",
                 "bluetoothIdentifier": "5e4c1a2b-0000-4000-8000-00000000a003",
                 "serial": "S-1", "bonded": false,
                 "bindings": [{"button": "ok", "trigger": "doubleClick", "action": "commandCopy"}]}],
    "steps": [
      {"do": "frontmost", "application": "com.apple.Terminal", "field": "prompt"},
      {"do": "attach", "remote": "living-room", "delay": 0.5},
      {"do": "press", "remote": "living-room", "button": "ok"},
      {"do": "release", "remote": "living-room", "button": "ok", "delay": 0.25},
      {"do": "click", "remote": "living-room", "button": "volume_up"},
      {"do": "voice", "remote": "living-room", "wav": "speech.wav", "phrase": "Lights on."},
      {"do": "wait", "delay": 1},
      {"do": "expect", "line": "TRANSCRIPT CAPTURE saved", "within": 5},
      {"do": "expect", "observation": "KEY down code=36 flags=0x0 unmarked", "absent": true},
      {"do": "detach", "remote": "living-room"},
      {"do": "quit"}]})");
  ASSERT_TRUE(scenario) << scenario.error().description("demo.json");
  EXPECT_EQ(scenario->defaults, (std::vector<ScenarioDefault>{{"voiceInputKey", "\"right_option\""},
                                                              {"voiceKeyMappingEnabled", "true"}}));
  EXPECT_EQ(scenario->applications,
            (std::vector<ScenarioApplication>{{"com.google.Chrome", "Google Chrome"}}));
  ASSERT_EQ(scenario->remotes.size(), 1u);
  EXPECT_EQ(scenario->remotes[0], (ScenarioRemote{"living-room",
                                                  XiaomiRemoteModel::rc003,
                                                  "XMRM-010",
                                                  *lumaro::Uuid::parse(kRemoteIdentifier),
                                                  "S-1",
                                                  false,
                                                  true,
                                                  {{RemoteButton::ok, ButtonTrigger::doubleClick,
                                                    ButtonAction::commandCopy}}}));
  EXPECT_EQ(scenario->remote("living-room"), &scenario->remotes[0]);
  EXPECT_EQ(scenario->remote("kitchen"), nullptr);

  using namespace scenario;
  const std::vector<ScenarioStep> steps = {
      {{}, Frontmost{"com.apple.Terminal", "prompt"}},
      {lumaro::fromMilliseconds(500), Attach{"living-room"}},
      {{}, Button{"living-room", RemoteButton::ok, ButtonMotion::press}},
      {lumaro::fromMilliseconds(250),
       Button{"living-room", RemoteButton::ok, ButtonMotion::release}},
      {{}, Button{"living-room", RemoteButton::volumeUp, ButtonMotion::click}},
      {{}, Voice{"living-room", "speech.wav", "Lights on."}},
      {lumaro::fromSeconds(1), Wait{}},
      {{},
       Expect{ExpectSource::logLine, "TRANSCRIPT CAPTURE saved", lumaro::fromSeconds(5), false}},
      {{},
       Expect{ExpectSource::observation, "KEY down code=36 flags=0x0 unmarked",
              lumaro::fromSeconds(2), true}},
      {{}, Detach{"living-room"}},
      {{}, Quit{}},
  };
  EXPECT_EQ(scenario->steps, steps);
  EXPECT_EQ(actionName(steps[3].action), "release");
  EXPECT_EQ(actionName(steps[5].action), "voice");
}

TEST(SimulationScenario, RefusesAFileThatCouldNotRunNamingTheStep) {
  const std::string attach = R"({"do": "attach", "remote": "living-room"}, )";
  const std::string quit = R"({"do": "quit"})";
  struct Case {
    std::string text;
    std::string description;
  };
  const Case cases[] = {
      {"{", "demo.json: not JSON (the given data was not valid JSON)"},
      {std::string(100'000, '[') + std::string(100'000, ']'),
       "demo.json: not JSON (the given data nests too deeply)"},
      {"[]", "demo.json: must be a JSON object"},
      {R"({"remote": []})", "demo.json: unknown key \"remote\""},
      {R"({"remotes": [], "steps": [{"do": "quit"}]})",
       "demo.json: \"remotes\" must list at least one remote"},
      {R"({"defaults": {"voiceInputKey": null}, "remotes": []})",
       "demo.json: default \"voiceInputKey\" needs a key and a value without null"},
      {R"({"defaults": {"delays": [1, null]}, "remotes": []})",
       "demo.json: default \"delays\" needs a key and a value without null"},
      {R"({"applications": [{"bundleIdentifier": "com.google.Chrome"}], "remotes": []})",
       "demo.json: each application needs exactly a \"bundleIdentifier\" and a \"name\""},
      {R"({"remotes": [{"name": "a", "model": "apple_siri_remote_a2854", "advertisedName": "x",
           "bluetoothIdentifier": ")" +
           std::string(kRemoteIdentifier) + R"(", "serial": "s"}], "steps": []})",
       "demo.json: remote 1 model \"apple_siri_remote_a2854\" has no simulated remote (only "
       "\"rc001\" and \"rc003\")"},
      {R"({"remotes": [{"name": "a", "model": "rc003", "advertisedName": "x",
           "bluetoothIdentifier": "not-a-uuid", "serial": "s"}], "steps": []})",
       "demo.json: remote 1 \"not-a-uuid\" is not a Bluetooth identifier (a UUID)"},
      {R"({"remotes": [{"name": "a", "model": "rc003", "advertisedName": "x", "serial": "s",
           "bluetoothIdentifier": ")" +
           std::string(kRemoteIdentifier) +
           R"("}, {"name": "b", "model": "rc001", "advertisedName": "y", "serial": "t",
           "bluetoothIdentifier": ")" +
           std::string(kRemoteIdentifier) + R"("}], "steps": []})",
       "demo.json: remote 2 repeats a Bluetooth identifier"},
      {R"({"remotes": [{"name": "a", "model": "rc003", "advertisedName": "x", "serial": "s",
           "bluetoothIdentifier": ")" +
           std::string(kRemoteIdentifier) +
           R"(", "bindings": [{"button": "ok", "trigger": "tripleClick", "action": "commandCopy"}]}],
           "steps": []})",
       "demo.json: remote 1 no trigger is named \"tripleClick\""},
      {R"({"remotes": [{"name": "a", "model": "rc003", "advertisedName": "x", "serial": "s",
           "bluetoothIdentifier": ")" +
           std::string(kRemoteIdentifier) +
           R"(", "profile": false,
           "bindings": [{"button": "ok", "trigger": "doubleClick", "action": "commandCopy"}]}],
           "steps": []})",
       "demo.json: remote 1 has \"bindings\" but no profile to set them on"},
      {withSteps(""), "demo.json: \"steps\" must list at least one step"},
      {withSteps(R"({"do": "dance"}, )" + quit),
       "demo.json: step 1: dance: unknown action \"dance\""},
      {withSteps(R"({"do": "click", "remote": "living-room", "button": "ok"}, )" + quit),
       "demo.json: step 1: click: remote \"living-room\" is not attached"},
      {withSteps(attach + R"({"do": "click", "remote": "kitchen", "button": "ok"}, )" + quit),
       "demo.json: step 2: click: no remote is named \"kitchen\""},
      {withSteps(attach + R"({"do": "click", "remote": "living-room", "button": "okay"}, )" + quit),
       "demo.json: step 2: click: no button is named \"okay\""},
      {withSteps(attach + R"({"do": "release", "remote": "living-room", "button": "ok"}, )" + quit),
       "demo.json: step 2: release: \"ok\" is not held"},
      {withSteps(attach + attach + quit),
       "demo.json: step 2: attach: remote \"living-room\" is attached already"},
      {withSteps(attach + R"({"do": "voice", "remote": "living-room"}, )" + quit),
       "demo.json: step 2: voice: needs \"wav\""},
      // The run command speaks the phrase into this file: it must stay in the folder.
      {withSteps(attach +
                 R"({"do": "voice", "remote": "living-room", "wav": "../../victim.wav"}, )" + quit),
       "demo.json: step 2: voice: \"wav\" must name a file in the scenario's folder, without "
       "\"/\" or \"..\""},
      {withSteps(attach +
                 R"({"do": "voice", "remote": "living-room", "wav": "/tmp/speech.wav"}, )" + quit),
       "demo.json: step 2: voice: \"wav\" must name a file in the scenario's folder, without "
       "\"/\" or \"..\""},
      {withSteps(R"({"do": "wait", "delay": -1}, )" + quit),
       "demo.json: step 1: wait: \"delay\" must be seconds from 0 to 600"},
      {withSteps(R"({"do": "wait", "delay": 1e9}, )" + quit),
       "demo.json: step 1: wait: \"delay\" must be seconds from 0 to 600"},
      {withSteps(R"({"do": "expect", "line": "A", "observation": "B"}, )" + quit),
       "demo.json: step 1: expect: needs either \"line\" or \"observation\""},
      {withSteps(R"({"do": "expect", "line": "A", "absent": true, "within": 1}, )" + quit),
       "demo.json: step 1: expect: an absence is checked at once: drop \"within\""},
      {withSteps(R"({"do": "wait", "seconds": 1}, )" + quit),
       "demo.json: step 1: wait: unknown key \"seconds\""},
      {withSteps(quit + ", " + quit), "demo.json: step 2: comes after the quit"},
      {withSteps(R"({"do": "wait"})"),
       "demo.json: step 1: the last step must quit, so the run ends by itself"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto scenario = parseSimulationScenario(c.text);
    ASSERT_FALSE(scenario);
    EXPECT_EQ(scenario.error().description("demo.json"), c.description);
  }
}

}  // namespace
}  // namespace kestrune
