// Playing a scripted run on the simulated host, on virtual time: the voice files are checked
// before anything starts, the remotes are seeded as onboarding leaves them and appear in the
// simulated systems, buttons reach the session as the key mapping leaves them, expectations
// pass or end the run, and the last step writes the report and quits.

#include "Kestrune/app/SimulationScenarioRunner.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/dispatch/VirtualMainQueue.h"
#include "Foundation/json/Json.h"
#include "Kestrune/app/Host.h"
#include "Kestrune/remote_buttons/HIDKeyMappingService.h"
#include "Kestrune/remote_profiles/HIDRemoteFingerprint.h"
#include "Kestrune/settings/ProfileBindingStore.h"
#include "Platform/hid_devices/HidDeviceLister.h"
#include "Platform/hid_event_system/sim/SimHidEventSystem.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/WavFile.h"
#include "tests/support/settings/SettingsStoreFixture.h"

namespace kestrune {
namespace {

namespace fs = std::filesystem;

constexpr const char* kRemotes = R"("remotes": [{"name": "living-room", "model": "rc003",
    "advertisedName": "XMRM-010", "bluetoothIdentifier": "5E4C1A2B-0000-4000-8000-00000000A003",
    "serial": "S-1"}])";
constexpr const char* kAttach = R"({"do": "attach", "remote": "living-room"})";

class ScenarioRun : public ::testing::Test {
 protected:
  fs::path writeScenario(const std::string& steps, const std::string& head = "") {
    const fs::path file = folder_.path() / "demo.json";
    std::ofstream(file) << "{" << head << kRemotes << R"(, "steps": [)" << steps << "]}";
    return file;
  }

  SimulationScenarioRunner& start(const std::string& steps, const std::string& head = "") {
    auto prepared = prepareSimulationScenario(writeScenario(steps, head));
    EXPECT_TRUE(prepared) << prepared.error();
    auto devices = SimulationScenarioRunner::Devices::of(*host_);
    EXPECT_TRUE(devices);
    runner_ = std::make_unique<SimulationScenarioRunner>(
        std::move(*prepared), *devices, queue_,
        SimulationScenarioRunner::Outputs{
            folder_.path() / "report", [this](const std::string& line) { printed.push_back(line); },
            [this] { ++quits; }});
    runner_->start();
    return *runner_;
  }

  lumaro::platform::SimHidEventSystem& hidEvents() {
    return dynamic_cast<lumaro::platform::SimHidEventSystem&>(*host_->hidEventSystem);
  }

  lumaro::json::Json report() const {
    std::ifstream file(folder_.path() / "report/scenario-report.json");
    const std::string text((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    return lumaro::json::parse(text).value_or(lumaro::json::Json());
  }

  lumaro::test::TemporaryFolder folder_;
  lumaro::VirtualMainQueue queue_;
  std::unique_ptr<Host> host_ = makeSimHost(folder_.path() / "sim", queue_, {}, {});
  std::unique_ptr<SimulationScenarioRunner> runner_;
  std::vector<std::string> printed;
  int quits = 0;
};

TEST_F(ScenarioRun, RefusesAVoiceFileARemoteCannotStreamBeforeAnythingStarts) {
  ASSERT_TRUE(
      lumaro::test::writeWav(folder_.path() / "low.wav", 8000, std::vector<std::int16_t>(80)));
  const fs::path file = writeScenario(
      std::string(kAttach) + R"(, {"do": "voice", "remote": "living-room", "wav": "low.wav"},
                                 {"do": "quit"})");
  const auto prepared = prepareSimulationScenario(file);
  ASSERT_FALSE(prepared);
  EXPECT_EQ(prepared.error(), file.string() + ": step 2: voice: " +
                                  (folder_.path() / "low.wav").string() + ": not 16 kHz");
  EXPECT_EQ(prepareSimulationScenario(folder_.path() / "missing.json").error(),
            (folder_.path() / "missing.json").string() + ": cannot be read");
}

TEST(ScenarioSeeding, WritesTheDefaultsAndSeedsOneSelectedProfilePerRemote) {
  const auto scenario = parseSimulationScenario(
      std::string("{") + R"("defaults": {"voiceInputKey": "right_option", "delays": [1, 2.5]},)" +
      kRemotes + R"(, "steps": [{"do": "quit"}]})");
  ASSERT_TRUE(scenario);
  auto seeded = *scenario;
  seeded.remotes[0].bindings = {
      {RemoteButton::ok, ButtonTrigger::longPress, ButtonAction::openChrome}};
  test::SettingsDomain domain;
  writeScenarioDefaults(*scenario, domain.defaults);
  EXPECT_EQ(domain.defaults.string("voiceInputKey"), "right_option");
  ASSERT_TRUE(domain.defaults.array("delays"));
  EXPECT_EQ(domain.defaults.array("delays")->size(), 2u);

  auto settings = domain.load();
  seedScenarioRemotes(seeded, settings->profiles());
  const auto& profiles = settings->profiles().remoteDeviceProfiles.get();
  ASSERT_EQ(profiles.size(), 1u);
  EXPECT_EQ(settings->profiles().selectedRemoteProfileID.get(), profiles[0].id);
  EXPECT_EQ(profiles[0].model, XiaomiRemoteModel::rc003);
  EXPECT_EQ(profiles[0].bluetoothIdentifier, scenario->remotes[0].bluetoothIdentifier);
  EXPECT_EQ(profiles[0].hidFingerprint,
            hidRemoteFingerprint(scenarioRemoteProperties(scenario->remotes[0], 0)));
  EXPECT_EQ(settings->profiles()
                .secondaryButtonBindings.get()
                .at(RemoteButton::ok)
                .at(ButtonTrigger::longPress)
                .action,
            ButtonAction::openChrome);
}

TEST(ScenarioSeeding, LeavesARemoteWithoutAProfileForTheApplicationToRegister) {
  const auto scenario = parseSimulationScenario(R"({"remotes": [
      {"name": "new", "model": "rc003", "advertisedName": "Xiaomi Bluetooth Remote 2",
       "bluetoothIdentifier": "5E4C1A2B-0000-4000-8000-00000000B003", "serial": "S-2",
       "profile": false},
      {"name": "known", "model": "rc001", "advertisedName": "XMRM-006",
       "bluetoothIdentifier": "5E4C1A2B-0000-4000-8000-00000000A001", "serial": "S-3"}],
      "steps": [{"do": "quit"}]})");
  ASSERT_TRUE(scenario) << scenario.error().description("first-remote.json");
  EXPECT_FALSE(scenario->remotes[0].profile);
  test::SettingsDomain domain;
  auto settings = domain.load();
  seedScenarioRemotes(*scenario, settings->profiles());
  const auto& profiles = settings->profiles().remoteDeviceProfiles.get();
  ASSERT_EQ(profiles.size(), 1u);
  EXPECT_EQ(profiles[0].bluetoothIdentifier, scenario->remotes[1].bluetoothIdentifier);
  // The first remote that has a profile is selected.
  EXPECT_EQ(settings->profiles().selectedRemoteProfileID.get(), profiles[0].id);
}

TEST_F(ScenarioRun, AttachedRemoteIsTheDeviceTheSeededFingerprintNames) {
  auto& runner = start(std::string(kAttach) + R"(, {"do": "quit"})");
  queue_.advance(lumaro::fromMilliseconds(100));
  EXPECT_TRUE(runner.finished());
  EXPECT_TRUE(runner.passed());
  EXPECT_EQ(quits, 1);
  const auto devices = host_->hidDevices->copyDevices();
  ASSERT_TRUE(devices && devices->size() == 1u);
  const auto scenario =
      parseSimulationScenario(std::string("{") + kRemotes + R"(, "steps": [{"do": "quit"}]})");
  EXPECT_EQ(hidRemoteFingerprint(devices->front()),
            hidRemoteFingerprint(scenarioRemoteProperties(scenario->remotes[0], 0)));
  EXPECT_EQ(hidEvents().property(0, "VendorID").has_value(), true);
  EXPECT_EQ(printed.front().rfind("SCENARIO START", 0), 0u);
  EXPECT_EQ(printed.back(), "SCENARIO PASSED checks=0 failures=0");
}

TEST_F(ScenarioRun, ButtonsReachTheSessionAsTheKeyMappingLeavesThem) {
  auto& runner = start(std::string(kAttach) + R"(,
      {"do": "click", "remote": "living-room", "button": "ok"},
      {"do": "expect", "observation": "KEY up code=36 flags=0x0 unmarked"},
      {"do": "wait", "delay": 1},
      {"do": "click", "remote": "living-room", "button": "ok"},
      {"do": "expect", "observation": "KEY down code=36 flags=0x0 marked", "absent": true},
      {"do": "quit"})");
  // The first click passes through unmapped: Return down and up, from the device.
  queue_.advance(lumaro::fromMilliseconds(500));
  EXPECT_EQ(runner.observations(), (std::vector<std::string>{"KEY down code=36 flags=0x0 unmarked",
                                                             "KEY up code=36 flags=0x0 unmarked"}));
  // Silenced by the service's key mapping, the second click makes no key at all.
  hidEvents().setProperty(0, "UserKeyMapping",
                          userKeyMappingValue({{hidUsageCode(0x07, 0x28), 0}}));
  queue_.advance(lumaro::fromSeconds(2));
  EXPECT_EQ(runner.observations().size(), 2u);
  EXPECT_TRUE(runner.finished());
  EXPECT_TRUE(runner.passed()) << ::testing::PrintToString(printed);
  EXPECT_EQ(report()["checks"].size(), 2u);
}

TEST_F(ScenarioRun, ExpectationWaitsForALogLineAndAMissingOneEndsTheRun) {
  auto& runner = start(R"({"do": "expect", "line": "TRANSCRIPT CAPTURE saved", "within": 1},
      {"do": "expect", "line": "APP STOP", "within": 0.5},
      {"do": "quit"})");
  queue_.advance(lumaro::fromMilliseconds(300));
  runner.logLine("TRANSCRIPT CAPTURE saved reason=stable");
  queue_.advance(lumaro::fromMilliseconds(100));
  EXPECT_FALSE(runner.finished());
  queue_.advance(lumaro::fromSeconds(1));
  EXPECT_TRUE(runner.finished());
  EXPECT_FALSE(runner.passed());
  EXPECT_EQ(quits, 1) << "a failed check still ends the run by itself";
  const auto written = report();
  EXPECT_EQ(written["passed"], false);
  ASSERT_EQ(written["checks"].size(), 2u);
  EXPECT_EQ(written["checks"][0]["passed"], true);
  EXPECT_EQ(written["checks"][1]["passed"], false);
  EXPECT_EQ(printed.back(), "SCENARIO FAILED checks=2 failures=1");
  queue_.advance(lumaro::fromSeconds(5));
  EXPECT_EQ(quits, 1) << "nothing runs after the end";
}

TEST_F(ScenarioRun, VoiceStepFailsWhenTheHostNeverOpensTheMicrophone) {
  std::vector<std::int16_t> samples(1600, 500);
  ASSERT_TRUE(lumaro::test::writeWav(folder_.path() / "speech.wav", 16000, samples));
  auto& runner = start(std::string(kAttach) +
                       R"(, {"do": "voice", "remote": "living-room", "wav": "speech.wav"},
                           {"do": "quit"})");
  queue_.advance(SimulationScenarioRunner::kMicrophoneWait - lumaro::fromMilliseconds(100));
  EXPECT_FALSE(runner.finished());
  queue_.advance(lumaro::fromMilliseconds(200));
  EXPECT_TRUE(runner.finished());
  EXPECT_FALSE(runner.passed());
  EXPECT_NE(std::find(printed.begin(), printed.end(),
                      "SCENARIO STEP FAILED step=2 do=voice: the host never opened the remote's "
                      "microphone"),
            printed.end());
}

}  // namespace
}  // namespace kestrune
