// The audio delivery record of a voice session: what it holds before any session, and equality
// over every field, readings of the output included.

#include "Kestrune/onboarding/VoiceAudioDelivery.h"

#include <gtest/gtest.h>

namespace kestrune {
namespace {

TEST(VoiceAudioDeliveryDiagnostic, StartsAsTheRecordOfNoSession) {
  const VoiceAudioDeliveryDiagnostic empty;
  EXPECT_EQ(empty.generation, 0);
  EXPECT_EQ(empty.source, "none");
  EXPECT_EQ(empty.route, VoiceAudioDeliveryRoute::none);
  EXPECT_FALSE(empty.sessionEnded);
  EXPECT_EQ(empty.receivedBatches + empty.receivedSamples + empty.enqueueFailures, 0);
  for (const auto& reading : {empty.outputAtStart, empty.outputAtObservation}) {
    EXPECT_EQ(reading.selectedDeviceKind, VirtualAudioDeviceDiagnosticKind::unavailable);
    EXPECT_EQ(reading.actualDeviceKind, VirtualAudioDeviceDiagnosticKind::unavailable);
    EXPECT_FALSE(reading.engineRunning);
    EXPECT_FALSE(reading.playerPlaying);
    EXPECT_EQ(reading.boundToSelectedDevice, std::nullopt);
    EXPECT_EQ(reading.pendingSamples, 0);
    EXPECT_EQ(reading.counters, VirtualAudioPlaybackCounters());
  }
  EXPECT_EQ(empty.countersAtStart, VirtualAudioPlaybackCounters());
}

TEST(VoiceAudioDeliveryDiagnostic, EqualOnlyWhenEveryFieldIs) {
  VoiceAudioDeliveryDiagnostic session;
  session.generation = 2;
  session.source = "bluetooth_remote";
  session.route = VoiceAudioDeliveryRoute::virtualAudioViaFnTap;
  session.receivedSamples = 320;
  session.outputAtObservation.boundToSelectedDevice = true;
  EXPECT_EQ(session, VoiceAudioDeliveryDiagnostic(session));

  auto unknownBinding = session;
  unknownBinding.outputAtObservation.boundToSelectedDevice.reset();
  auto otherStartCounters = session;
  otherStartCounters.countersAtStart.interruptedSamples = 1;
  auto otherRoute = session;
  otherRoute.route = VoiceAudioDeliveryRoute::virtualAudioDirect;
  EXPECT_NE(session, unknownBinding);
  EXPECT_NE(session, otherStartCounters);
  EXPECT_NE(session, otherRoute);
}

}  // namespace
}  // namespace kestrune
