#include "Kestrune/audio/VirtualAudioDeviceAudibility.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "Kestrune/audio/CoreAudioDeviceCatalog.h"
#include "Platform/audio/sim/SimAudioHardware.h"
#include "Platform/text/NumericCollator.h"
#include "tests/Kestrune/audio/AudioDeviceFixtures.h"

namespace kestrune {
namespace {

using lumaro::platform::AudioHardwareError;
using lumaro::platform::AudioLevelControl;
using lumaro::platform::AudioObjectId;
using lumaro::platform::AudioScope;
using lumaro::platform::SimAudioHardware;
using Snapshot = VirtualAudioDeviceAudibilitySnapshot;
using LevelWrite = SimAudioHardware::LevelWrite;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(VirtualAudioDeviceAudibilitySnapshot, RepairIsNeededForAMutedSideOrAMissedTarget) {
  struct Case {
    const char* name;
    Snapshot snapshot;
    bool requiresRepair;
  };
  const Case cases[] = {
      {"empty", {}, false},
      {"audible", {false, 1.0F, false, 1.0F}, false},
      {"output muted", {true, 1.0F, false, 1.0F}, true},
      {"input muted", {false, 1.0F, true, 1.0F}, true},
      {"0.999 is within the tolerance", {false, 0.999F, false, 0.999F}, false},
      {"0.997 is not", {false, 1.0F, false, 0.997F}, true},
      {"output lowered", {false, 0.5F, std::nullopt, std::nullopt}, true},
      {"not finite", {false, kNaN, false, std::numeric_limits<float>::infinity()}, false},
      {"controls missing", {std::nullopt, std::nullopt, std::nullopt, std::nullopt}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.snapshot.requiresAudibilityRepair(1.0F), c.requiresRepair);
  }
  EXPECT_FALSE((Snapshot{false, 0.5F, false, 0.501F}.requiresAudibilityRepair(0.5F)));
}

TEST(VirtualAudioDeviceAudibilitySnapshot, DiagnosticLine) {
  EXPECT_EQ(Snapshot{}.diagnostic(1.0F),
            "output_mute=unknown output_volume_scalar=unknown "
            "output_volume_matches_target=unknown input_mute=unknown "
            "input_volume_scalar=unknown input_volume_matches_target=unknown "
            "target_volume_scalar=1.0");
  EXPECT_EQ((Snapshot{true, 0.5F, false, 0.997F}.diagnostic(1.0F)),
            "output_mute=true output_volume_scalar=0.5 output_volume_matches_target=false "
            "input_mute=false input_volume_scalar=0.997 input_volume_matches_target=false "
            "target_volume_scalar=1.0");
  // Three decimals of the value in double precision, halves away from zero; a volume that is
  // not finite prints as unknown and counts as matching.
  EXPECT_EQ((Snapshot{false, 0.0625F, std::nullopt, kNaN}.diagnostic(0.0F)),
            "output_mute=false output_volume_scalar=0.063 output_volume_matches_target=false "
            "input_mute=unknown input_volume_scalar=unknown input_volume_matches_target=true "
            "target_volume_scalar=0.0");
  EXPECT_EQ((Snapshot{false, 0.1234F, false, 0.999F}.diagnostic(0.123F)),
            "output_mute=false output_volume_scalar=0.123 output_volume_matches_target=true "
            "input_mute=false input_volume_scalar=0.999 input_volume_matches_target=false "
            "target_volume_scalar=0.123");
}

class VirtualAudioDeviceRepairTest : public ::testing::Test {
 protected:
  AudioDeviceInfo plugIn(lumaro::platform::SimAudioDevice device) {
    const AudioObjectId id = hardware.addDevice(device);
    return AudioDeviceInfo{id, device.uid, device.name};
  }

  SimAudioHardware hardware;
  lumaro::platform::text::NumericCollator collator;
  CoreAudioDeviceCatalog catalog{hardware, collator};
};

TEST_F(VirtualAudioDeviceRepairTest, UnmutesOnlyTheMutedSide) {
  auto device = test::blackHoleDevice();
  device.input.muted = true;
  const AudioDeviceInfo blackHole = plugIn(device);

  const auto result = catalog.applyVirtualAudioDeviceLevel(blackHole, 1.0F);
  EXPECT_TRUE(result.isSupportedDevice);
  EXPECT_EQ(result.before, (Snapshot{false, 1.0F, true, 1.0F}));
  EXPECT_EQ(result.after, (Snapshot{false, 1.0F, false, 1.0F}));
  EXPECT_TRUE(result.unmuteAttempted);
  EXPECT_FALSE(result.volumeAdjustmentAttempted);
  EXPECT_FALSE(result.writeFailed);
  EXPECT_TRUE(result.isReady());
  EXPECT_EQ(hardware.levelWrites(),
            (std::vector<LevelWrite>{
                {blackHole.id, AudioScope::input, AudioLevelControl::mute, 0.0F, true}}));
}

TEST_F(VirtualAudioDeviceRepairTest, WritesAVolumeOnlyBeyondTheTolerance) {
  const AudioDeviceInfo dunsalo = plugIn(test::dunsaloDevice());
  hardware.changeLevel(dunsalo.id, AudioScope::output, std::nullopt, 0.999F);
  hardware.changeLevel(dunsalo.id, AudioScope::input, std::nullopt, 0.997F);

  const auto result = catalog.applyVirtualAudioDeviceLevel(dunsalo, 1.0F);
  EXPECT_TRUE(result.volumeAdjustmentAttempted);
  EXPECT_FALSE(result.unmuteAttempted);
  EXPECT_EQ(result.after, (Snapshot{false, 0.999F, false, 1.0F}));
  EXPECT_TRUE(result.isReady());
  EXPECT_EQ(hardware.levelWrites(),
            (std::vector<LevelWrite>{
                {dunsalo.id, AudioScope::input, AudioLevelControl::volumeScalar, 1.0F, true}}));

  // An audible device is read and never written.
  hardware.clearLevelWrites();
  const auto again = catalog.applyVirtualAudioDeviceLevel(dunsalo, 1.0F);
  EXPECT_EQ(again.before, again.after);
  EXPECT_FALSE(again.unmuteAttempted || again.volumeAdjustmentAttempted || again.writeFailed);
  EXPECT_TRUE(hardware.levelWrites().empty());
}

TEST_F(VirtualAudioDeviceRepairTest, FailedOrImpossibleWritesLeaveTheDeviceNotReady) {
  using Read = SimAudioHardware::Read;
  // Each case plugs in its Dunsalo device and sets up its fault.
  struct Case {
    const char* name;
    std::function<AudioObjectId(SimAudioHardware&)> setUp;
    bool unmuteAttempted;
    bool volumeAdjustmentAttempted;
    bool writeFailed;
    bool ready;
  };
  const Case cases[] = {
      {"volume not settable at 0.5",
       [](SimAudioHardware& h) {
         auto device = test::dunsaloDevice();
         device.output.volumeScalar = 0.5F;
         device.output.volumeSettable = false;
         return h.addDevice(device);
       },
       false, true, true, false},
      {"mute write refused",
       [](SimAudioHardware& h) {
         const AudioObjectId id = h.addDevice(test::dunsaloDevice());
         h.changeLevel(id, AudioScope::output, true, std::nullopt);
         h.refuseWrites(id, AudioLevelControl::mute, AudioScope::output);
         return id;
       },
       true, false, true, false},
      {"settable query fails",
       [](SimAudioHardware& h) {
         const AudioObjectId id = h.addDevice(test::dunsaloDevice());
         h.changeLevel(id, AudioScope::input, true, 0.2F);
         h.failReads(id, Read::settable);
         return id;
       },
       true, true, true, false},
      {"volume write refused on one side only",
       [](SimAudioHardware& h) {
         const AudioObjectId id = h.addDevice(test::dunsaloDevice());
         h.changeLevel(id, AudioScope::output, std::nullopt, 0.3F);
         h.changeLevel(id, AudioScope::input, std::nullopt, 0.3F);
         h.refuseWrites(id, AudioLevelControl::volumeScalar, AudioScope::input,
                        AudioHardwareError::notRunning);
         return id;
       },
       false, true, true, false},
      // The device takes the write and keeps its own level: nothing failed, yet it stays silent.
      {"write without effect",
       [](SimAudioHardware& h) {
         const AudioObjectId id = h.addDevice(test::dunsaloDevice());
         h.changeLevel(id, AudioScope::output, true, std::nullopt);
         h.ignoreWrites(id, AudioLevelControl::mute, AudioScope::output);
         return id;
       },
       true, false, false, false},
      // An unreadable mute never asks for an unmute.
      {"mute unreadable",
       [](SimAudioHardware& h) {
         const AudioObjectId id = h.addDevice(test::dunsaloDevice());
         h.changeLevel(id, AudioScope::output, true, std::nullopt);
         h.failReads(id, Read::mute);
         return id;
       },
       false, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SimAudioHardware faulty;
    CoreAudioDeviceCatalog faultyCatalog(faulty, collator);
    const AudioObjectId id = c.setUp(faulty);
    const auto result =
        faultyCatalog.applyVirtualAudioDeviceLevel({id, "Dunsalo2ch_UID", "Dunsalo 2ch"}, 1.0F);
    EXPECT_EQ(result.unmuteAttempted, c.unmuteAttempted);
    EXPECT_EQ(result.volumeAdjustmentAttempted, c.volumeAdjustmentAttempted);
    EXPECT_EQ(result.writeFailed, c.writeFailed);
    EXPECT_EQ(result.isReady(), c.ready);
  }
}

TEST_F(VirtualAudioDeviceRepairTest, TargetIsFiniteAndClamped) {
  const AudioDeviceInfo dunsalo = plugIn(test::dunsaloDevice());
  struct Case {
    float given;
    float used;
  };
  for (const Case& c : {Case{kNaN, 1.0F}, Case{1.7F, 1.0F}, Case{-0.2F, 0.0F}, Case{0.5F, 0.5F}}) {
    SCOPED_TRACE(c.given);
    const auto result = catalog.applyVirtualAudioDeviceLevel(dunsalo, c.given);
    EXPECT_EQ(result.targetVolumeScalar, c.used);
    EXPECT_EQ(result.after.outputVolumeScalar, c.used);
    EXPECT_TRUE(result.isReady());
  }
}

TEST_F(VirtualAudioDeviceRepairTest, OtherDevicesAreNeitherReadNorWritten) {
  auto speakers = test::builtInSpeakers();
  speakers.output.muted = true;
  const AudioDeviceInfo device = plugIn(speakers);
  const auto result = catalog.applyVirtualAudioDeviceLevel(device, 0.5F);
  EXPECT_EQ(result, VirtualAudioDeviceAudibilityRepairResult{});
  EXPECT_TRUE(result.isReady());
  EXPECT_TRUE(hardware.levelWrites().empty());
  EXPECT_EQ(catalog.virtualAudioAudibilitySnapshot(device), Snapshot{});
  EXPECT_EQ(catalog.virtualAudioAudibilitySnapshot(std::nullopt), Snapshot{});
}

TEST_F(VirtualAudioDeviceRepairTest, ADeviceWithoutControlsIsReadyUntouched) {
  auto device = test::dunsaloDevice();
  device.input = test::streamsOnly({2});
  device.output = test::streamsOnly({2});
  const AudioDeviceInfo bare = plugIn(device);
  const auto result = catalog.applyVirtualAudioDeviceLevel(bare, 1.0F);
  EXPECT_EQ(result.before, Snapshot{});
  EXPECT_TRUE(result.isReady());
  EXPECT_TRUE(hardware.levelWrites().empty());
}

TEST_F(VirtualAudioDeviceRepairTest, SnapshotReadsBothSidesOfASupportedDevice) {
  const AudioDeviceInfo dunsalo = plugIn(test::dunsaloDevice());
  hardware.changeLevel(dunsalo.id, AudioScope::input, true, 0.25F);
  EXPECT_EQ(catalog.virtualAudioAudibilitySnapshot(dunsalo), (Snapshot{false, 1.0F, true, 0.25F}));
  // A device that is gone reads as having no controls.
  hardware.removeDevice(dunsalo.id);
  EXPECT_EQ(catalog.virtualAudioAudibilitySnapshot(dunsalo), Snapshot{});
}

}  // namespace
}  // namespace kestrune
