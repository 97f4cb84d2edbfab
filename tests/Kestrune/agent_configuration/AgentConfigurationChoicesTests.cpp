// The configure mode's choices, on a simulated Mac whose settings are a property-list file: the
// control source from the remotes seen on a connection, the voice tool from what is stored,
// current and running, the virtual audio device from the catalogue, and the permissions still
// missing. Every run here ends before staging, so each also leaves the domain file as it was.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Kestrune/settings/OnboardingSettingsStore.h"
#include "tests/Kestrune/agent_configuration/AgentConfigurationTestDesk.h"

namespace kestrune::test {
namespace {

using Result = AgentConfigurationResult;
using Status = AgentConfigurationResult::Status;
using Source = OnboardingControlSource;
using Tool = OnboardingVoiceTool;
using Options = AgentConfigurationCommand::Options;

// Without a virtual audio device a run that has chosen its source and tool ends there, saying
// which it chose.
Result choseWithoutDevice(std::string source, std::string tool) {
  return {.status = Status::notFound,
          .reason = "audio_device",
          .controlSource = std::move(source),
          .voiceTool = std::move(tool),
          .remaining = {"audio_device"}};
}

// Runs configure on a desk whose domain, if any, was stored first, and checks that the run left
// the domain file byte for byte as it was.
Result configureWithoutChange(AgentConfigurationDesk& desk, const Options& options = {}) {
  const bool stored = std::filesystem::exists(desk.domainFile());
  if (stored) {
    desk.keepDomainCopy();
  }
  auto result = desk.configure(options);
  desk.settle();
  if (stored) {
    EXPECT_EQ(desk.cmpWithDomainCopy(), "identical\n");
  } else {
    EXPECT_EQ(desk.preferenceFiles(), std::vector<std::string>{});
  }
  return result;
}

struct SourceCase {
  const char* name;
  std::vector<RemoteDeviceProfile> profiles;
  std::optional<std::size_t> selected;
  std::optional<Source> given;
  Result expected;
};

TEST(AgentConfigurationChoices, ControlSourceFollowsTheRemotesSeenOnAConnection) {
  const auto xiaomiOverHid = seenOverHid(1, XiaomiRemoteModel::rc001);
  const auto chromecastOverBluetooth =
      seenOverBluetooth(2, XiaomiRemoteModel::chromecastVoiceRemote);
  const auto namedSiriRemote = neverConnected(3, XiaomiRemoteModel::appleSiriRemoteA2540);
  const SourceCase cases[] = {
      {"noDomain",
       {},
       std::nullopt,
       std::nullopt,
       {.status = Status::notFound, .reason = "connected_remote", .remaining = {"remote"}}},
      {"onlyNamedRemotesEvenWithASourceGiven",
       {namedSiriRemote, neverConnected(4, XiaomiRemoteModel::rc003)},
       std::nullopt,
       Source::xiaomiRemote,
       {.status = Status::notFound, .reason = "connected_remote", .remaining = {"remote"}}},
      // Loading selects the first profile when none is stored: a selection that is no
      // candidate decides nothing, as no selection would.
      {"twoKindsAndNoConnectedSelection",
       {namedSiriRemote, xiaomiOverHid, chromecastOverBluetooth},
       std::nullopt,
       std::nullopt,
       {.status = Status::needsChoice,
        .reason = "control_source",
        .candidates = {"chromecast_remote", "xiaomi_remote"}}},
      {"twoRemotesOfOneKind",
       {namedSiriRemote, xiaomiOverHid, seenOverBluetooth(5, XiaomiRemoteModel::rc003)},
       0,
       std::nullopt,
       choseWithoutDevice("xiaomi_remote", "other")},
      {"theSelectedCandidate",
       {xiaomiOverHid, chromecastOverBluetooth},
       1,
       std::nullopt,
       choseWithoutDevice("chromecast_remote", "other")},
      {"anUnknownModelIsAXiaomiRemote",
       {seenOverHid(6, XiaomiRemoteModel::unknown)},
       std::nullopt,
       std::nullopt,
       choseWithoutDevice("xiaomi_remote", "other")},
      {"aSiriRemote",
       {seenOverBluetooth(7, XiaomiRemoteModel::appleSiriRemoteA2854)},
       std::nullopt,
       std::nullopt,
       choseWithoutDevice("siri_remote", "other")},
      // The agent's word is taken even for a source no stored remote stands for.
      {"theGivenSourceAsItIs",
       {xiaomiOverHid, chromecastOverBluetooth},
       std::nullopt,
       Source::webRemote,
       choseWithoutDevice("web_remote", "other")},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    AgentConfigurationDesk desk;
    if (!testCase.profiles.empty()) {
      desk.storeDomain(domainWith(testCase.profiles, testCase.selected));
    }
    EXPECT_EQ(configureWithoutChange(desk, {.controlSource = testCase.given}), testCase.expected);
  }
}

struct ToolCase {
  const char* name;
  std::optional<Tool> stored;
  std::optional<Tool> given;
  std::function<void(AgentConfigurationDesk&)> mac;
  Result expected;
};

TEST(AgentConfigurationChoices, VoiceToolFollowsWhatIsStoredCurrentAndRunning) {
  const auto nothing = [](AgentConfigurationDesk&) {};
  const ToolCase cases[] = {
      {"storedOtherWithNothingInstalled", Tool::other, std::nullopt, nothing,
       choseWithoutDevice("xiaomi_remote", "other")},
      {"theDoubaoInputMethodIsCurrent", std::nullopt, std::nullopt,
       [](AgentConfigurationDesk& desk) {
         desk.installDoubao(/*current=*/true);
         desk.installTypeless(/*running=*/false);
       },
       choseWithoutDevice("xiaomi_remote", "doubao")},
      {"anotherInputMethodAndOnlyTypelessRunning", std::nullopt, std::nullopt,
       [](AgentConfigurationDesk& desk) {
         desk.inputSources.makeCurrent(desk.inputSources.install("com.apple.keylayout.US"));
         desk.installDoubao(/*current=*/false);
         desk.installTypeless(/*running=*/true);
       },
       choseWithoutDevice("xiaomi_remote", "typeless")},
      {"neitherCurrentNorRunning",
       std::nullopt,
       std::nullopt,
       [](AgentConfigurationDesk& desk) {
         desk.installDoubao(/*current=*/false);
         desk.installTypeless(/*running=*/false);
       },
       {.status = Status::needsChoice,
        .reason = "voice_tool",
        .controlSource = "xiaomi_remote",
        .candidates = {"doubao", "typeless"}}},
      {"nothingInstalled", std::nullopt, std::nullopt, nothing,
       choseWithoutDevice("xiaomi_remote", "other")},
      {"storedToolNoLongerInstalledAndOneOther", Tool::typeless, std::nullopt,
       [](AgentConfigurationDesk& desk) { desk.installDoubao(/*current=*/false); },
       choseWithoutDevice("xiaomi_remote", "doubao")},
      {"theGivenToolAsItIs", Tool::typeless, Tool::melra,
       [](AgentConfigurationDesk& desk) { desk.installTypeless(/*running=*/true); },
       choseWithoutDevice("xiaomi_remote", "melra")},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    AgentConfigurationDesk desk;
    desk.storeDomain(domainWith({seenOverHid(1, XiaomiRemoteModel::rc003)}, std::nullopt,
                                [&](AppSettings& settings) {
                                  if (testCase.stored) {
                                    settings.onboarding().setOnboardingVoiceTool(*testCase.stored);
                                  }
                                }));
    testCase.mac(desk);
    EXPECT_EQ(configureWithoutChange(desk, {.voiceTool = testCase.given}), testCase.expected);
  }
}

TEST(AgentConfigurationChoices, AnUnselectedSourceOrToolHasNoPairingPlan) {
  struct Case {
    const char* name;
    Options options;
    Result expected;
  };
  const Case cases[] = {
      {"source",
       {.controlSource = Source::unselected},
       {.status = Status::failed,
        .reason = "pairing_plan",
        .controlSource = "unselected",
        .voiceTool = "other"}},
      {"tool",
       {.voiceTool = Tool::unselected},
       {.status = Status::failed,
        .reason = "pairing_plan",
        .controlSource = "xiaomi_remote",
        .voiceTool = "unselected"}},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    AgentConfigurationDesk desk;
    desk.storeDomain(domainWith({seenOverHid(1, XiaomiRemoteModel::rc001)}));
    desk.addOutputDevice("BlackHole2ch_UID", "BlackHole 2ch");
    EXPECT_EQ(configureWithoutChange(desk, testCase.options), testCase.expected);
  }
}

TEST(AgentConfigurationChoices, SupportedAudioDeviceIsTheFirstVirtualOutputListed) {
  struct Device {
    std::string uid;
    std::string name;
    bool output = true;
  };
  struct Case {
    const char* name;
    std::vector<Device> devices;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      // The catalogue lists by name, so BlackHole comes before the application's own device.
      {"blackHoleListedBeforeTheOwnDevice",
       {{"Dunsalo2ch_UID", "Dunsalo 2ch"}, {"BlackHole2ch_UID", "BlackHole 2ch"}},
       "BlackHole2ch_UID"},
      {"blackHoleNameInAnyCase", {{"Speakers_UID", "Speakers"}, {"bh", "blackhole 2CH"}}, "bh"},
      {"blackHoleNameInsideALongerName", {{"agg", "Studio (BlackHole 2ch)"}}, "agg"},
      {"ownDeviceByIdentifierOnly", {{"Dunsalo2ch_UID", "Renamed"}}, "Dunsalo2ch_UID"},
      {"ownDeviceByNameOnly", {{"other_UID", "Dunsalo 2ch"}}, "other_UID"},
      {"otherBlackHoleDriversAndInputs",
       {{"bh16", "BlackHole 16ch"}, {"in", "BlackHole 2ch", /*output=*/false}},
       std::nullopt},
      {"noDevices", {}, std::nullopt},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    AgentConfigurationDesk desk;
    for (const auto& device : testCase.devices) {
      lumaro::platform::SimAudioDevice sim;
      sim.uid = device.uid;
      sim.name = device.name;
      (device.output ? sim.output : sim.input).streams = {2};
      desk.audio.addDevice(sim);
    }
    const auto context = desk.context();
    const auto found = AgentConfigurationCommand(context).supportedAudioDevice();
    EXPECT_EQ(found ? std::optional(found->uid) : std::nullopt, testCase.expected);
  }
}

TEST(AgentConfigurationChoices, MissingPermissionsInReportingOrder) {
  using lumaro::platform::BluetoothAuthorization;
  struct Case {
    const char* name;
    PermissionStatusProbe::Snapshot granted;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"allGranted", {BluetoothAuthorization::allowedAlways, true, true}, {}},
      {"bluetoothAndAccessibility",
       {BluetoothAuthorization::denied, true, false},
       {"bluetooth", "accessibility"}},
      {"bluetoothNotYetAsked",
       {BluetoothAuthorization::notDetermined, false, true},
       {"bluetooth", "input_monitoring"}},
      {"none",
       {BluetoothAuthorization::restricted, false, false},
       {"bluetooth", "input_monitoring", "accessibility"}},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    AgentConfigurationDesk desk;
    desk.permissions = testCase.granted;
    const auto context = desk.context();
    EXPECT_EQ(AgentConfigurationCommand(context).missingPermissionReasons(), testCase.expected);
  }
}

}  // namespace
}  // namespace kestrune::test
