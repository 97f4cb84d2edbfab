// The virtual audio output's configuration: every failure of the pipeline with its status and
// log line, the stages and the verification, configuration changes, the level and stopping.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/Kestrune/audio/VirtualAudioOutputFixture.h"

namespace kestrune {
namespace {

using lumaro::SystemError;
using lumaro::platform::AudioLevelControl;
using lumaro::platform::AudioScope;
using lumaro::platform::SimAudioHardware;
using lumaro::platform::SimAudioOutputEngineFactory;

bool containsLineStartingWith(const std::vector<std::string>& lines, std::string_view prefix) {
  return std::ranges::any_of(lines,
                             [&](const std::string& line) { return line.starts_with(prefix); });
}

struct ConfigurationCase {
  std::string name;
  std::function<void(SimAudioHardware&, SimAudioOutputEngineFactory&)> arrange;
  std::string uid;
  bool ready;
  LocalizedMessage status;
  std::string line;
};

class VirtualAudioOutputConfigurationTest : public test::VirtualAudioOutputFixture {};

TEST_F(VirtualAudioOutputConfigurationTest, eachOutcomeGivesItsStatusAndLogLine) {
  const std::vector<ConfigurationCase> cases{
      {"no device selected",
       {},
       "",
       false,
       {"audio.output.none_selected", {}},
       "AUDIO CONFIGURE skipped reason=no_selected_device queue=audio_output elapsed_ms=0 "
       "previous={engine_running=false"},
      {"device not listed",
       {},
       "Missing_UID",
       false,
       {"audio.output.selected_unavailable", {}},
       "AUDIO CONFIGURE failed reason=selected_device_unavailable queue=audio_output elapsed_ms=0 "
       "available={name=Dunsalo_2ch id=2}"},
      {"virtual device stays muted",
       [](SimAudioHardware& hardware, SimAudioOutputEngineFactory&) {
         hardware.changeLevel(2, AudioScope::input, true, std::nullopt);
         hardware.refuseWrites(2, AudioLevelControl::mute, AudioScope::input);
       },
       "Dunsalo2ch_UID",
       false,
       {"audio.output.selected_unavailable", {}},
       "AUDIO CONFIGURE failed reason=virtual_device_level_not_applied queue=audio_output "
       "elapsed_ms=0 target_volume_scalar=1.0 device_kind=dunsalo_2ch"},
      {"no output unit",
       [](SimAudioHardware&, SimAudioOutputEngineFactory& engines) {
         engines.removeOutputUnit(true);
       },
       "Dunsalo2ch_UID",
       false,
       {"audio.output.core_audio_open_failed", {}},
       "AUDIO CONFIGURE failed reason=no_output_unit queue=audio_output elapsed_ms=0 "
       "target={name=Dunsalo_2ch id=2}"},
      {"device selection refused",
       [](SimAudioHardware&, SimAudioOutputEngineFactory& engines) {
         engines.refuseDeviceSelection(-10851);
       },
       "Dunsalo2ch_UID",
       false,
       {"audio.output.select_failed", {"-10851"}},
       "AUDIO CONFIGURE failed reason=set_current_device queue=audio_output elapsed_ms=0 "
       "target={name=Dunsalo_2ch id=2} error_domain=os_status error_code=-10851"},
      {"engine start fails",
       [](SimAudioHardware&, SimAudioOutputEngineFactory& engines) {
         engines.failEngineStart(
             SystemError{"com.apple.coreaudio.avfaudio", 561015905, "The device is busy."});
       },
       "Dunsalo2ch_UID",
       false,
       {"audio.output.start_failed", {"The device is busy."}},
       "AUDIO ERROR start_failed error_domain=com.apple.coreaudio.avfaudio error_code=561015905 "
       "queue=audio_output elapsed_ms=0 target={name=Dunsalo_2ch id=2} "
       "state={engine_running=false"},
      {"player start raises",
       [](SimAudioHardware&, SimAudioOutputEngineFactory& engines) {
         engines.refusePlayerStart(true);
       },
       "Dunsalo2ch_UID",
       false,
       {"audio.output.selected_unavailable", {}},
       "AUDIO ERROR player_start_exception queue=audio_output elapsed_ms=0 "
       "target={name=Dunsalo_2ch id=2}"},
      {"bound to another device",
       [](SimAudioHardware& hardware, SimAudioOutputEngineFactory& engines) {
         engines.playToOtherDevice(hardware.addDevice(test::builtInSpeakers()));
       },
       "Dunsalo2ch_UID",
       false,
       {"audio.output.selected_unavailable", {}},
       "AUDIO CONFIGURE operation_id=1 phase=applying result=pending stage=verify_output"},
      {"ready",
       {},
       "Dunsalo2ch_UID",
       true,
       {"audio.output.current_format", {"Dunsalo 2ch"}},
       "AUDIO READY target={name=Dunsalo_2ch id=2} elapsed_ms=0 queue=audio_output "
       "state={engine_running=true player_playing=true selected={name=Dunsalo_2ch id=2} "
       "actual_output={name=Dunsalo_2ch id=2} bound_to_selected=true default_input={none} "
       "default_output={none} default_system_output={none}}"},
  };
  for (const ConfigurationCase& test : cases) {
    SCOPED_TRACE(test.name);
    lumaro::platform::SimAudioHardware hardware;
    ASSERT_EQ(hardware.addDevice(test::dunsaloDevice()), 2U);
    lumaro::platform::SimAudioOutputEngineFactory engines(hardware, mainQueue, playerCallbacks);
    CoreAudioDeviceCatalog catalog(hardware, collator);
    const lumaro::ScopedLogCapture log;
    VirtualAudioOutput output({catalog, engines, engineQueue, mainQueue, mainQueue.clock()});
    if (test.arrange) {
      test.arrange(hardware, engines);
    }
    std::optional<bool> ready;
    output.configureAsync(test.uid, [&ready](bool result) { ready = result; });
    settle();
    const std::vector<std::string> lines = log.lines();
    EXPECT_EQ(ready, test.ready);
    EXPECT_EQ(output.status(), test.status);
    EXPECT_EQ(output.isReady(), test.ready);
    EXPECT_TRUE(containsLineStartingWith(lines, test.line)) << ::testing::PrintToString(lines);
    EXPECT_EQ(
        lines.back(),
        "AUDIO CONFIGURE operation_id=1 phase=completed result=" +
            std::string(test.ready ? "ready reason=ready" : "failed reason=configure_failed") +
            " status_key=" + test.status.key + " queue=audio_output elapsed_ms=0");
    EXPECT_EQ(containsLineStartingWith(lines, "AUDIO READY"), test.ready);
  }
}

TEST_F(VirtualAudioOutputConfigurationTest, aReadyConfigurationRunsEveryStageInOrder) {
  hardware.changeLevel(dunsalo, AudioScope::output, true, 0.5F);
  output->setOutputLevelPercent(150);
  ASSERT_TRUE(configure());

  std::vector<std::string> stages;
  for (const std::string& line : loggerLines("AUDIO CONFIGURE operation_id=1 phase=applying")) {
    stages.push_back(
        line.substr(line.find("stage=") + 6, line.find(" queue") - line.find("stage=") - 6));
  }
  EXPECT_EQ(stages, (std::vector<std::string>{"stop_previous", "enumerate_devices",
                                              "repair_audibility", "connect_mixer",
                                              "open_output_unit", "select_device", "prepare_engine",
                                              "start_engine", "start_player", "verify_output"}));
  EXPECT_EQ(
      loggerLines("AUDIO CONFIGURE operation_id=1 phase=requested"),
      std::vector<std::string>{
          "AUDIO CONFIGURE operation_id=1 phase=requested result=pending queue=audio_output"});
  EXPECT_EQ(loggerLines("AUDIO CONFIGURE operation_id=1 phase=started"),
            std::vector<std::string>{"AUDIO CONFIGURE operation_id=1 phase=started result=pending "
                                     "queue=audio_output queue_wait_ms=0"});
  EXPECT_EQ(loggerLines("AUDIO CONFIGURE begin"),
            std::vector<std::string>{
                "AUDIO CONFIGURE begin queue=audio_output target={name=Dunsalo_2ch id=2} "
                "elapsed_ms=0 previous={engine_running=false player_playing=false selected={none} "
                "actual_output={none} bound_to_selected=unknown default_input={unknown} "
                "default_output={unknown} default_system_output={unknown}}"});
  // The muted, lowered output side was repaired before the engine was built.
  EXPECT_EQ(loggerLines("AUDIO AUDIBILITY"),
            std::vector<std::string>{
                "AUDIO AUDIBILITY repair device_kind=dunsalo_2ch unmute_attempted=true "
                "volume_adjustment_attempted=true write_failed=false user_volume_percent=150 "
                "before={output_mute=true output_volume_scalar=0.5 "
                "output_volume_matches_target=false input_mute=false input_volume_scalar=1.0 "
                "input_volume_matches_target=true target_volume_scalar=1.0} "
                "after={output_mute=false output_volume_scalar=1.0 "
                "output_volume_matches_target=true input_mute=false input_volume_scalar=1.0 "
                "input_volume_matches_target=true target_volume_scalar=1.0} result=ready"});
  EXPECT_EQ(output->selectedDevice(), (AudioDeviceInfo{dunsalo, "Dunsalo2ch_UID", "Dunsalo 2ch"}));
}

TEST_F(VirtualAudioOutputConfigurationTest, anotherOutputDeviceIsUsedWithoutTheAudibilityRepair) {
  hardware.addDevice(test::builtInSpeakers());
  ASSERT_TRUE(configure("BuiltInSpeakerDevice"));
  EXPECT_TRUE(loggerLines("AUDIO AUDIBILITY").empty());
  EXPECT_EQ(output->status(),
            (LocalizedMessage{"audio.output.current_format", {"MacBook Pro Speakers"}}));
}

TEST_F(VirtualAudioOutputConfigurationTest,
       anUnverifiedEngineKeepsRunningUntilTheNextConfiguration) {
  engines.playToOtherDevice(hardware.addDevice(test::builtInSpeakers()));
  EXPECT_FALSE(configure());
  EXPECT_EQ(engines.liveEngines(), 1U);
  EXPECT_EQ(output->diagnosticState(),
            "engine_running=true player_playing=true selected={name=Dunsalo_2ch id=2} "
            "actual_output={name=MacBook_Pro_Speakers id=3} bound_to_selected=false "
            "default_input={none} default_output={none} default_system_output={none}");
  // No observer was registered, so a change cannot make it ready.
  engines.changeConfiguration();
  settle();
  EXPECT_TRUE(loggerLines("AUDIO ENGINE").empty());

  engines.playToOtherDevice(std::nullopt);
  EXPECT_TRUE(configure());
  EXPECT_EQ(engines.enginesMade(), 2U);
  EXPECT_EQ(engines.liveEngines(), 1U);
}

TEST_F(VirtualAudioOutputConfigurationTest, anUnreadableBoundDeviceLeavesTheBindingUnknown) {
  engines.failCurrentDeviceRead(-50);
  EXPECT_FALSE(configure());
  EXPECT_EQ(output->diagnosticState(),
            "engine_running=true player_playing=true selected={name=Dunsalo_2ch id=2} "
            "actual_output={none} bound_to_selected=unknown default_input={none} "
            "default_output={none} default_system_output={none}");
}

TEST_F(VirtualAudioOutputConfigurationTest, consecutiveConfigurationsEachBuildANewEngine) {
  std::vector<int> completions;
  output->configureAsync("Dunsalo2ch_UID",
                         [&](bool ready) { completions.push_back(ready ? 1 : 0); });
  output->configureAsync("Dunsalo2ch_UID",
                         [&](bool ready) { completions.push_back(ready ? 2 : 0); });
  settle();
  EXPECT_EQ(completions, (std::vector<int>{1, 2}));
  EXPECT_EQ(engines.enginesMade(), 2U);
  EXPECT_EQ(engines.liveEngines(), 1U);

  // No device: the running engine still stops first.
  EXPECT_FALSE(configure(""));
  EXPECT_EQ(engines.liveEngines(), 0U);
  EXPECT_FALSE(output->selectedDevice().has_value());
  EXPECT_EQ(output->status(), (LocalizedMessage{"audio.output.none_selected", {}}));
}

TEST_F(VirtualAudioOutputConfigurationTest, aConfigurationChangeRefreshesTheStateAndTellsTheOwner) {
  int changes = 0;
  bool onEngineQueue = true;
  const lumaro::Subscription observing = output->observeConfigurationChanges([&] {
    onEngineQueue = onEngineQueue && engineQueue.isCurrent();
    ++changes;
  });
  ASSERT_TRUE(configure());

  engines.changeConfiguration();
  settle();
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(output->isReady());
  const auto observed = loggerLines("AUDIO ENGINE");
  ASSERT_EQ(observed.size(), 1U);
  EXPECT_TRUE(observed[0].starts_with("AUDIO ENGINE configuration_changed generation="));
  EXPECT_TRUE(observed[0].ends_with(" phase=observed result=pending queue=audio_output"));

  // The device went away: the refresh finds the engine stopped.
  engines.interruptEngines();
  settle();
  EXPECT_EQ(changes, 2);
  EXPECT_FALSE(output->isReady());
  EXPECT_TRUE(onEngineQueue);
}

TEST_F(VirtualAudioOutputConfigurationTest, aNoticeOfAnEarlierEngineIsIgnored) {
  int changes = 0;
  const lumaro::Subscription observing = output->observeConfigurationChanges([&] { ++changes; });
  ASSERT_TRUE(configure());
  // The reconfiguration is queued on the engine queue before the first engine's notice.
  output->configureAsync("Dunsalo2ch_UID", {});
  engines.changeConfiguration();
  settle();
  EXPECT_EQ(changes, 0);
  EXPECT_TRUE(loggerLines("AUDIO ENGINE").empty());
  EXPECT_TRUE(output->isReady());

  engines.changeConfiguration();
  settle();
  EXPECT_EQ(changes, 1);
}

TEST_F(VirtualAudioOutputConfigurationTest, theLevelIsClampedAndScalesLaterBuffers) {
  const std::vector<std::pair<double, double>> levels{
      {std::numeric_limits<double>::quiet_NaN(), 100.0},
      {std::numeric_limits<double>::infinity(), 100.0},
      {-5.0, 0.0},
      {2500.0, 1000.0},
      {1000.0, 1000.0},
      {50.0, 50.0},
  };
  for (const auto& [given, stored] : levels) {
    SCOPED_TRACE(given);
    output->setOutputLevelPercent(given);
    EXPECT_EQ(output->outputLevelPercent(), stored);
    EXPECT_EQ(output->outputLevelScale(), static_cast<float>(stored / 100.0));
  }

  ASSERT_TRUE(configure());
  const std::vector<std::int16_t> half{16384, -16384};
  ASSERT_TRUE(output->enqueue(half, 1));
  output->setOutputLevelPercent(200);
  ASSERT_TRUE(output->enqueue(half, 1));
  play(1);
  const float quarter = 16384.0F / 32767.0F * 0.5F;
  const float full = std::min(16384.0F / 32767.0F * 2.0F, 1.0F);
  EXPECT_EQ(engines.played(dunsalo), (std::vector<float>{quarter, -quarter, full, -full}));
}

TEST_F(VirtualAudioOutputConfigurationTest, stoppingWithTwoBuffersPendingInterruptsThem) {
  ASSERT_TRUE(configure());
  ASSERT_TRUE(output->enqueue(batch(320), 7));
  ASSERT_TRUE(output->enqueue(batch(320), 7));
  settle();
  output->logWhenPendingVoiceAudioDrains("session=a");
  output->logWhenPendingVoiceAudioDrains("session=b");
  std::vector<VirtualAudioDrainOutcome> outcomes;
  output->endSessionAfterDraining(
      "bluetooth_voice_stop", 41, std::nullopt,
      [&](VirtualAudioDrainOutcome outcome) { outcomes.push_back(outcome); });
  clearLines();

  output->stop();
  // From the main queue the output reads as stopped at once; the engine follows on its queue.
  EXPECT_FALSE(output->isReady());
  EXPECT_EQ(engines.liveEngines(), 1U);
  EXPECT_TRUE(outcomes.empty());
  settle();

  EXPECT_EQ(processLog.linesStartingWith("AUDIO PLAYBACK"),
            (std::vector<std::string>{"AUDIO PLAYBACK interrupted session=a",
                                      "AUDIO PLAYBACK interrupted session=b"}));
  EXPECT_EQ(outcomes, std::vector<VirtualAudioDrainOutcome>{VirtualAudioDrainOutcome::forced});
  EXPECT_EQ(loggerLines("AUDIO DRAIN"),
            std::vector<std::string>{
                "AUDIO DRAIN operation_id=41 source=bluetooth_voice_stop phase=completed "
                "result=forced reason=output_stop elapsed_ms=0 pending_buffers=0 pending_samples=0 "
                "interrupted_buffers=2 interrupted_samples=640"});
  const auto snapshot = output->diagnosticSnapshot(7);
  EXPECT_EQ(snapshot.counters.interruptedBuffers, 2);
  EXPECT_EQ(snapshot.counters.interruptedSamples, 640);
  EXPECT_EQ(totals().interruptedSamples, 640);
  EXPECT_EQ(engines.liveEngines(), 0U);
  EXPECT_EQ(output->diagnosticState(),
            "engine_running=false player_playing=false selected={none} actual_output={none} "
            "bound_to_selected=unknown default_input={none} default_output={none} "
            "default_system_output={none}");

  // Nothing is left for a second stop, from any thread.
  clearLines();
  std::thread([&] { output->stop(); }).join();
  play(1);
  EXPECT_TRUE(processLog.lines().empty());
  EXPECT_TRUE(loggerLines("AUDIO DRAIN").empty());
  EXPECT_EQ(totals().interruptedBuffers, 2);
  EXPECT_TRUE(engines.played(dunsalo).empty());
}

// The coordinator's stop: the configurations asked for and not begun are called off (answered as
// not ready), and the stop has run, with all it logs, before the call returns; the queues then
// have nothing left to configure or log, and the output configures again when asked.
TEST_F(VirtualAudioOutputConfigurationTest, aStopCallingOffConfigurationsLeavesNothingBehindIt) {
  ASSERT_TRUE(configure());
  ASSERT_TRUE(output->enqueue(batch(320), 7));
  settle();
  output->logWhenPendingVoiceAudioDrains("session=a");
  std::vector<std::pair<int, bool>> completions;
  output->configureAsync("Dunsalo2ch_UID", [&](bool ready) { completions.emplace_back(2, ready); });
  mainQueue.advance(std::chrono::milliseconds(40));
  output->configureAsync("", [&](bool ready) { completions.emplace_back(3, ready); });
  clearLines();

  EXPECT_TRUE(output->stopCallingOffConfigurations(std::chrono::seconds(1)));
  const std::vector<std::string> stopLines{
      "AUDIO CONFIGURE operation_id=2 phase=cancelled result=cancelled reason=output_stop "
      "queue=audio_output elapsed_ms=40",
      "AUDIO CONFIGURE operation_id=3 phase=cancelled result=cancelled reason=output_stop "
      "queue=audio_output elapsed_ms=0",
      "AUDIO PLAYBACK interrupted session=a"};
  EXPECT_EQ(processLog.lines(), stopLines);
  EXPECT_EQ(completions, (std::vector<std::pair<int, bool>>{{2, false}, {3, false}}));
  EXPECT_FALSE(output->isReady());
  EXPECT_EQ(engines.liveEngines(), 0U);

  play(1);
  EXPECT_EQ(processLog.lines(), stopLines);
  EXPECT_EQ(completions.size(), 2U);
  EXPECT_EQ(engines.enginesMade(), 1U);
  EXPECT_EQ(totals().interruptedBuffers, 1);

  // A second stop finds nothing; a configuration asked for afterwards runs in full.
  clearLines();
  EXPECT_TRUE(output->stopCallingOffConfigurations(std::chrono::seconds(1)));
  EXPECT_TRUE(processLog.lines().empty());
  EXPECT_TRUE(configure());
  EXPECT_EQ(engines.enginesMade(), 2U);
}

TEST_F(VirtualAudioOutputConfigurationTest, aPlayerThatCannotRestartStopsTheOutput) {
  int changes = 0;
  const lumaro::Subscription observing = output->observeConfigurationChanges([&] { ++changes; });
  ASSERT_TRUE(configure());
  ASSERT_TRUE(output->enqueue(batch(320), 1));
  engines.refusePlayerStart(true);
  output->flushPlayer();
  settle();
  EXPECT_EQ(changes, 1);
  EXPECT_FALSE(output->isReady());
  EXPECT_EQ(engines.liveEngines(), 0U);
  const auto errors = processLog.linesStartingWith("AUDIO ERROR");
  ASSERT_EQ(errors.size(), 1U);
  EXPECT_TRUE(errors[0].starts_with(
      "AUDIO ERROR player_restart_exception state={engine_running=true player_playing=true "))
      << errors[0];
}

}  // namespace
}  // namespace kestrune
