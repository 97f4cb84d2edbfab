// The audio delivery record of a voice session: what it holds before any session, equality over
// every field, readings of the output included, and the verdict on whether its voice reached the
// selected device.

#include "Kestrune/onboarding/VoiceAudioDelivery.h"

#include <gtest/gtest.h>

#include <functional>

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

// A session of 16000 samples that an earlier session's playback preceded: the output was ready
// and bound to the selected device at its start, and every sample has been scheduled and played.
VoiceAudioDeliveryDiagnostic deliveredAfterAnEarlierSession() {
  VoiceAudioDeliveryDiagnostic delivery;
  delivery.generation = 3;
  delivery.source = "bluetooth_remote";
  delivery.route = VoiceAudioDeliveryRoute::virtualAudioDirect;
  delivery.sessionEnded = true;
  delivery.receivedBatches = 50;
  delivery.receivedSamples = 16000;
  VirtualAudioOutputDiagnosticSnapshot ready;
  ready.selectedDeviceKind = VirtualAudioDeviceDiagnosticKind::dunsalo2ch;
  ready.actualDeviceKind = VirtualAudioDeviceDiagnosticKind::dunsalo2ch;
  ready.engineRunning = true;
  ready.playerPlaying = true;
  ready.boundToSelectedDevice = true;
  ready.counters = {10, 4000, 9, 3680, 1, 320};
  delivery.outputAtStart = ready;
  delivery.countersAtStart = ready.counters;
  delivery.outputAtObservation = ready;
  delivery.outputAtObservation.counters = {60, 20000, 59, 19680, 1, 320};
  return delivery;
}

TEST(VoiceAudioDeliveryPolicy, Verdicts) {
  using R = VoiceAudioDeliveryResult;
  using Change = std::function<void(VoiceAudioDeliveryDiagnostic&)>;
  struct Case {
    const char* name;
    Change change;
    R expected;
  };
  const Case cases[] = {
      {"delivered", [](auto&) {}, R::deliveredToSelectedDevice},
      {"no session yet, samples counted", [](auto& d) { d.generation = 0; }, R::unavailable},
      {"a negative generation", [](auto& d) { d.generation = -1; }, R::unavailable},
      {"ended without samples", [](auto& d) { d.receivedSamples = 0; }, R::noSamples},
      {"running without samples",
       [](auto& d) {
         d.receivedSamples = 0;
         d.sessionEnded = false;
       },
       R::receiving},
      {"no device selected at the start",
       [](auto& d) {
         d.outputAtStart.selectedDeviceKind = VirtualAudioDeviceDiagnosticKind::unavailable;
       },
       R::outputNotReady},
      {"engine stopped at the start", [](auto& d) { d.outputAtStart.engineRunning = false; },
       R::outputNotReady},
      {"player stopped at the start, and unbound",
       [](auto& d) {
         d.outputAtStart.playerPlaying = false;
         d.outputAtStart.boundToSelectedDevice = false;
       },
       R::outputNotReady},
      {"binding unknown at the start",
       [](auto& d) { d.outputAtStart.boundToSelectedDevice.reset(); }, R::routeMismatch},
      {"playing to another device at the start",
       [](auto& d) { d.outputAtStart.boundToSelectedDevice = false; }, R::routeMismatch},
      {"unbound only at the latest reading",
       [](auto& d) { d.outputAtObservation.boundToSelectedDevice = false; },
       R::deliveredToSelectedDevice},
      {"a batch refused, and one interrupted",
       [](auto& d) {
         d.enqueueFailures = 1;
         d.outputAtObservation.counters.interruptedSamples += 160;
       },
       R::enqueueFailed},
      {"interrupted during the session",
       [](auto& d) { d.outputAtObservation.counters.interruptedSamples += 1; },
       R::playbackInterrupted},
      {"interrupted before the session only",
       [](auto& d) {
         d.countersAtStart.interruptedSamples = 5000;
         d.outputAtObservation.counters.interruptedSamples = 5000;
       },
       R::deliveredToSelectedDevice},
      {"not ended whatever the counters",
       [](auto& d) {
         d.sessionEnded = false;
         d.outputAtObservation.counters.scheduledSamples = 0;
         d.outputAtObservation.pendingSamples = 900;
       },
       R::receiving},
      {"320 samples still playing",
       [](auto& d) {
         d.outputAtObservation.pendingSamples = 320;
         d.outputAtObservation.counters.playedSamples -= 320;
       },
       R::playbackPending},
      {"one sample short of played",
       [](auto& d) { d.outputAtObservation.counters.playedSamples -= 1; }, R::playbackIncomplete},
      {"one sample short of scheduled, and some pending",
       [](auto& d) {
         d.outputAtObservation.counters.scheduledSamples -= 1;
         d.outputAtObservation.pendingSamples = 320;
       },
       R::playbackIncomplete},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VoiceAudioDeliveryDiagnostic delivery = deliveredAfterAnEarlierSession();
    c.change(delivery);
    EXPECT_EQ(VoiceAudioDeliveryPolicy::result(delivery), c.expected);
  }
  EXPECT_EQ(VoiceAudioDeliveryPolicy::result(VoiceAudioDeliveryDiagnostic()), R::unavailable);
}

}  // namespace
}  // namespace kestrune
