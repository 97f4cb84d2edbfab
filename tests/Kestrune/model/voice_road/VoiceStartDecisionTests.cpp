// The voice road's start decision as a table: each source's refusals in their order, one row
// per reason with the case that must win over the next, the duplicates and what is done with
// them, and the plans of accepted starts.

#include "Kestrune/model/voice_road/VoiceStartDecision.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>

namespace kestrune::voice_start_decision_table {
namespace {

using Action = VoiceStartDuplicate::Action;
using Reason = VoiceStartRefusalReason;
using Source = VoiceStartSource;

struct Row {
  std::string name;
  VoiceStartInputs inputs;
  VoiceStartDecision expected;
};

std::string describe(const VoiceStartDecision& decision) {
  const VoiceStartPreparation& p = preparationOf(decision);
  const std::string preparation = " arm=" + std::to_string(p.armsOutputWait) +
                                  " stale=" + std::to_string(p.releasesStaleVoiceKey) +
                                  " profile=" + std::to_string(p.activatesRemoteProfile) +
                                  " reconcile=" + std::to_string(p.reconcilesClosedDisplayInput);
  if (const VoiceStartRefusal* refusal = refusalOf(decision)) {
    return "refused " + std::string(logToken(refusal->reason)) + preparation;
  }
  if (const auto* duplicate = std::get_if<VoiceStartDuplicate>(&decision)) {
    return "duplicate " + std::to_string(static_cast<int>(duplicate->action)) + preparation;
  }
  const VoiceStartPlan& plan = std::get<VoiceStartAcceptance>(decision).plan;
  return "accepted hid=" + std::to_string(plan.reappliesHIDSettings) +
         " neutral=" + std::to_string(plan.checksVoiceKeyNeutralized) +
         " confirm=" + std::to_string(plan.confirmsOutput) +
         " wait=" + std::to_string(plan.waitsForOutput) +
         " preroll=" + std::to_string(plan.prerollSamples) +
         " press=" + std::to_string(plan.pressesVoiceKey) +
         " software=" + std::to_string(plan.forcesSoftwareVoiceKey) + preparation;
}

class VoiceStartDecisionTable : public ::testing::TestWithParam<Row> {};

TEST_P(VoiceStartDecisionTable, AnswersTheRow) {
  const Row& row = GetParam();
  const VoiceStartDecision decision = decideVoiceStart(row.inputs);
  EXPECT_EQ(decision, row.expected) << describe(decision);
}

std::string rowName(const ::testing::TestParamInfo<Row>& info) {
  return info.param.name;
}

// ---- The Bluetooth stream ----

// Every check passes: a software voice key over a ready output.
VoiceStartInputs bluetooth() {
  return {.source = Source::bluetooth, .outputReady = true};
}

template <class Change>
VoiceStartInputs bluetoothWith(Change change) {
  VoiceStartInputs inputs = bluetooth();
  change(inputs);
  return inputs;
}

constexpr VoiceStartPreparation kBluetoothPrepared{.activatesRemoteProfile = true};

constexpr VoiceStartPlan kBluetoothReadyPlan{
    .preparation = kBluetoothPrepared,
    .reappliesHIDSettings = true,
    .checksVoiceKeyNeutralized = true,
    .confirmsOutput = true,
    .pressesVoiceKey = true,
};

INSTANTIATE_TEST_SUITE_P(
    Bluetooth, VoiceStartDecisionTable,
    ::testing::Values(
        Row{"MacMicrophoneBusyWinsOverAnUnknownDevice", bluetoothWith([](auto& i) {
              i.macMicrophoneBusy = true;
              i.deviceKnown = false;
              i.otherDeviceStartPending = true;
            }),
            VoiceStartRefusal{Reason::macMicrophoneBusy, {}}},
        Row{"UnknownDeviceWinsOverAnotherPendingStart", bluetoothWith([](auto& i) {
              i.deviceKnown = false;
              i.otherDeviceStartPending = true;
            }),
            VoiceStartRefusal{Reason::deviceContextUnavailable, {}}},
        Row{"AnotherDevicesPendingStartArmsNothing", bluetoothWith([](auto& i) {
              i.outputReady = false;
              i.startPending = true;
              i.otherDeviceStartPending = true;
              i.sameDeviceActive = true;
            }),
            VoiceStartRefusal{Reason::pendingStartBusy, {}}},
        Row{"DuplicateOverAReadyOutputIsIgnored", bluetoothWith([](auto& i) {
              i.sameDeviceActive = true;
              i.voiceKeyHeld = true;
            }),
            VoiceStartDuplicate{Action::ignore, {}}},
        Row{"DuplicateThatArmedAWaitSettlesIt", bluetoothWith([](auto& i) {
              i.outputReady = false;
              i.sameDeviceActive = true;
            }),
            VoiceStartDuplicate{Action::settleArmedWait, {.armsOutputWait = true}}},
        Row{"DuplicateWhileItsOwnStartWaitsIsIgnored", bluetoothWith([](auto& i) {
              i.outputReady = false;
              i.startPending = true;
              i.sameDeviceActive = true;
            }),
            VoiceStartDuplicate{Action::ignore, {}}},
        Row{"AnotherDevicesSessionRefusesOnlyOnceTheProfileIsActivated", bluetoothWith([](auto& i) {
              i.otherDeviceActive = true;
              i.voiceKeyHeld = true;
            }),
            VoiceStartRefusal{Reason::anotherSessionActive,
                              {.releasesStaleVoiceKey = true, .activatesRemoteProfile = true}}},
        Row{"AnotherDevicesSessionLeavesTheWaitArmed", bluetoothWith([](auto& i) {
              i.outputReady = false;
              i.otherDeviceActive = true;
            }),
            VoiceStartRefusal{Reason::anotherSessionActive,
                              {.armsOutputWait = true, .activatesRemoteProfile = true}}},
        Row{"VoiceKeyNotNeutralizedWinsOverTheOutput", bluetoothWith([](auto& i) {
              i.voiceKeyNeutralized = false;
              i.outputConfirmed = false;
              i.voiceKeyPressed = false;
            }),
            VoiceStartRefusal{Reason::voiceKeyNotNeutralized, kBluetoothPrepared}},
        Row{"OutputNotConfirmedWinsOverTheVoiceKey", bluetoothWith([](auto& i) {
              i.voiceKeyNeutralized = true;
              i.outputConfirmed = false;
              i.voiceKeyPressed = false;
            }),
            VoiceStartRefusal{Reason::audioOutputUnavailable, kBluetoothPrepared}},
        Row{"OutputWaitedForIsNotConfirmed", bluetoothWith([](auto& i) {
              i.outputReady = false;
              i.outputConfirmed = false;
              i.voiceKeyPressed = true;
            }),
            VoiceStartAcceptance{
                {.preparation = {.armsOutputWait = true, .activatesRemoteProfile = true},
                 .reappliesHIDSettings = true,
                 .checksVoiceKeyNeutralized = true,
                 .waitsForOutput = true,
                 .prerollSamples = 32000,
                 .pressesVoiceKey = true}}},
        Row{"VoiceKeyPressFailed", bluetoothWith([](auto& i) {
              i.voiceKeyNeutralized = true;
              i.outputConfirmed = true;
              i.voiceKeyPressed = false;
            }),
            VoiceStartRefusal{Reason::voiceKeyPressFailed, kBluetoothPrepared}},
        Row{"AcceptedOverAReadyOutput", bluetooth(), VoiceStartAcceptance{kBluetoothReadyPlan}},
        Row{"HardwareVoiceKeyLeavesTheHIDSettings",
            bluetoothWith([](auto& i) { i.hardwareVoiceKey = true; }), VoiceStartAcceptance{[] {
              VoiceStartPlan plan = kBluetoothReadyPlan;
              plan.reappliesHIDSettings = false;
              return plan;
            }()}},
        Row{"ItsOwnWaitingStartArmsNoNewWait", bluetoothWith([](auto& i) {
              i.outputReady = false;
              i.startPending = true;
              i.voiceKeyHeld = true;
            }),
            VoiceStartAcceptance{
                {.preparation = {.releasesStaleVoiceKey = true, .activatesRemoteProfile = true},
                 .reappliesHIDSettings = true,
                 .checksVoiceKeyNeutralized = true,
                 .waitsForOutput = true,
                 .prerollSamples = 32000,
                 .pressesVoiceKey = true}}}),
    rowName);

// ---- The Chromecast remote ----

template <class Change>
VoiceStartInputs chromecastWith(Change change) {
  VoiceStartInputs inputs{.source = Source::chromecast, .outputReady = true};
  change(inputs);
  return inputs;
}

constexpr VoiceStartPreparation kReconciled{.reconcilesClosedDisplayInput = true};

INSTANTIATE_TEST_SUITE_P(
    Chromecast, VoiceStartDecisionTable,
    ::testing::Values(
        Row{"MacMicrophoneBusyWinsOverDisabled", chromecastWith([](auto& i) {
              i.macMicrophoneBusy = true;
              i.chromecastEnabled = false;
            }),
            VoiceStartRefusal{Reason::macMicrophoneBusy, {}}},
        Row{"DisabledWinsOverARunningStop", chromecastWith([](auto& i) {
              i.chromecastEnabled = false;
              i.chromecastStopping = true;
            }),
            VoiceStartRefusal{Reason::chromecastDisabled, {}}},
        Row{"RapidRepressResumesTheStoppingSession", chromecastWith([](auto& i) {
              i.chromecastStopping = true;
              i.chromecastActive = true;
            }),
            VoiceStartDuplicate{Action::resumeStoppingSession, {}}},
        Row{"ActiveSessionIgnoresThePress",
            chromecastWith([](auto& i) { i.chromecastActive = true; }),
            VoiceStartDuplicate{Action::ignore, {}}},
        Row{"StartWaitingForTheOutputIgnoresThePress", chromecastWith([](auto& i) {
              i.outputReady = false;
              i.startPending = true;
            }),
            VoiceStartDuplicate{Action::ignore, kReconciled}},
        Row{"OutputNotConfirmed", chromecastWith([](auto& i) {
              i.outputConfirmed = false;
              i.voiceKeyPressed = false;
            }),
            VoiceStartRefusal{Reason::audioOutputUnavailable, kReconciled}},
        Row{"VoiceKeyPressFailedAfterArmingTheWait", chromecastWith([](auto& i) {
              i.outputReady = false;
              i.voiceKeyPressed = false;
            }),
            VoiceStartRefusal{Reason::voiceKeyPressFailed,
                              {.armsOutputWait = true, .reconcilesClosedDisplayInput = true}}},
        Row{"AcceptedOverAReadyOutput", chromecastWith([](auto&) {}),
            VoiceStartAcceptance{{.preparation = kReconciled,
                                  .confirmsOutput = true,
                                  .pressesVoiceKey = true,
                                  .forcesSoftwareVoiceKey = true}}},
        Row{"AcceptedWaitingForTheOutput", chromecastWith([](auto& i) { i.outputReady = false; }),
            VoiceStartAcceptance{
                {.preparation = {.armsOutputWait = true, .reconcilesClosedDisplayInput = true},
                 .waitsForOutput = true,
                 .prerollSamples = 32000,
                 .pressesVoiceKey = true,
                 .forcesSoftwareVoiceKey = true}}}),
    rowName);

// ---- The phone, the watch, the web remote and the Mac microphone ----

template <class Change>
VoiceStartInputs companionWith(Source source, Change change) {
  VoiceStartInputs inputs{.source = source, .outputReady = true, .requested = true};
  change(inputs);
  return inputs;
}

constexpr VoiceStartPlan kCompanionReadyPlan{.pressesVoiceKey = true,
                                             .forcesSoftwareVoiceKey = true};

INSTANTIATE_TEST_SUITE_P(
    Companion, VoiceStartDecisionTable,
    ::testing::Values(
        Row{"MacMicrophoneBusyWinsOverABusyVoice",
            companionWith(Source::companion,
                          [](auto& i) {
                            i.macMicrophoneBusy = true;
                            i.companionVoiceActive = true;
                          }),
            VoiceStartRefusal{Reason::macMicrophoneBusy, {}}},
        Row{"MacMicrophoneIsNotBusyForItself",
            companionWith(Source::macMicrophone, [](auto& i) { i.macMicrophoneBusy = true; }),
            VoiceStartAcceptance{VoiceStartPlan{}}},
        Row{"AnotherVoiceRuns",
            companionWith(Source::companion, [](auto& i) { i.companionVoiceActive = true; }),
            VoiceStartRefusal{Reason::busy, {}}},
        Row{"ItsOwnStopDrainingRestartsAfterIt",
            companionWith(Source::companion,
                          [](auto& i) {
                            i.companionVoiceActive = true;
                            i.sameSourceStopping = true;
                          }),
            VoiceStartDuplicate{Action::restartAfterStop, {}}},
        Row{"OneRestartWaitsAtATime",
            companionWith(Source::companion,
                          [](auto& i) {
                            i.companionVoiceActive = true;
                            i.sameSourceStopping = true;
                            i.restartPending = true;
                          }),
            VoiceStartRefusal{Reason::busy, {}}},
        Row{"ADirectStartDoesNotWaitForAStop",
            companionWith(Source::macMicrophone,
                          [](auto& i) {
                            i.requested = false;
                            i.companionVoiceActive = true;
                            i.sameSourceStopping = true;
                          }),
            VoiceStartRefusal{Reason::busy, {}}},
        Row{"VoiceKeyPressFailed",
            companionWith(Source::companion, [](auto& i) { i.voiceKeyPressed = false; }),
            VoiceStartRefusal{Reason::voiceKeyPressFailed, {}}},
        Row{"AcceptedOverAReadyOutput", companionWith(Source::companion, [](auto&) {}),
            VoiceStartAcceptance{kCompanionReadyPlan}},
        Row{"RequestedStartWaitsForTheOutput",
            companionWith(Source::companion, [](auto& i) { i.outputReady = false; }),
            VoiceStartAcceptance{{.preparation = {.armsOutputWait = true},
                                  .waitsForOutput = true,
                                  .prerollSamples = 32000,
                                  .pressesVoiceKey = true,
                                  .forcesSoftwareVoiceKey = true}}},
        Row{"DirectStartLeavesTheOutputToItsCaller",
            companionWith(Source::macMicrophone,
                          [](auto& i) {
                            i.requested = false;
                            i.outputReady = false;
                          }),
            VoiceStartAcceptance{VoiceStartPlan{}}}),
    rowName);

}  // namespace
}  // namespace kestrune::voice_start_decision_table
