#include "Kestrune/onboarding/OnboardingPolicies.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kestrune {
namespace {

TEST(OnboardingFlowPolicy, ARemoteGoesWithThePhysicalMethodAndNoRemoteWithACompanion) {
  using Availability = OnboardingRemoteAvailability;
  using Method = OnboardingControlMethod;
  const std::map<Availability, std::vector<Method>> valid = {
      {Availability::unselected, {}},
      {Availability::hasRemote, {Method::physicalRemote}},
      {Availability::noRemote, {Method::iPhoneApp, Method::webRemote}},
  };
  for (const auto& [availability, methods] : valid) {
    for (Method method : lumaro::allCases<Method>()) {
      SCOPED_TRACE(std::string(lumaro::toRaw(availability)) + " with " +
                   std::string(lumaro::toRaw(method)));
      EXPECT_EQ(OnboardingFlowPolicy::isControlSelectionValid(availability, method),
                std::ranges::find(methods, method) != methods.end());
    }
  }
}

TEST(OnboardingAudioReadinessPolicy, OnDemandForTheCompanionMethodsAndTheSiriRemote) {
  using OnboardingAudioReadinessPolicy::usesOnDemandAudioOutput;
  using Method = OnboardingControlMethod;
  using Source = OnboardingControlSource;
  for (Source source : lumaro::allCases<Source>()) {
    SCOPED_TRACE(lumaro::toRaw(source));
    EXPECT_TRUE(usesOnDemandAudioOutput(Method::webRemote, source));
    EXPECT_TRUE(usesOnDemandAudioOutput(Method::iPhoneApp, source));
    EXPECT_EQ(usesOnDemandAudioOutput(Method::physicalRemote, source),
              source == Source::siriRemote);
    EXPECT_EQ(usesOnDemandAudioOutput(Method::unselected, source), source == Source::siriRemote);
  }
}

TEST(OnboardingVoiceToolVisibilityPolicy, OffersTheToolsThatNeedInstallingOnlyWhenAvailable) {
  using Tool = OnboardingVoiceTool;
  using ToolAvailability = OnboardingVoiceToolAvailability;
  using Map = std::map<Tool, ToolAvailability>;
  struct Case {
    const char* name;
    Map availability;
    std::vector<Tool> visible;
  };
  const Case cases[] = {
      {"nothing known", {}, {Tool::doubao, Tool::melra, Tool::other}},
      {"both available",
       {{Tool::weixin, ToolAvailability::available}, {Tool::typeless, ToolAvailability::available}},
       {Tool::doubao, Tool::weixin, Tool::melra, Tool::typeless, Tool::other}},
      {"not installed or unknown",
       {{Tool::weixin, ToolAvailability::notInstalled},
        {Tool::typeless, ToolAvailability::unknown}},
       {Tool::doubao, Tool::melra, Tool::other}},
      {"the always offered are offered whatever the map says",
       {{Tool::doubao, ToolAvailability::notInstalled},
        {Tool::melra, ToolAvailability::notInstalled},
        {Tool::other, ToolAvailability::unknown},
        {Tool::unselected, ToolAvailability::available},
        {Tool::typeless, ToolAvailability::available}},
       {Tool::doubao, Tool::melra, Tool::typeless, Tool::other}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(OnboardingVoiceToolVisibilityPolicy::visibleTools(c.availability), c.visible);
  }
}

TEST(OnboardingAudioSelectionPolicy, OffersTheVirtualDevicesByUIDOrNameInListOrder) {
  const std::vector<AudioDeviceInfo> devices = {
      {11, "BuiltInSpeakerDevice", "MacBook Pro Speakers"},
      {12, "BlackHole2ch_UID", "My Voice Loop"},
      {13, "SomeOtherDriver_UID", "BlackHole 2ch"},
      {14, "AnotherDriver_UID", "blackhole 2ch"},
      {15, "blackhole2ch_uid", "Loopback"},
      {16, "Dunsalo2ch_UID", "Dunsalo 2ch"},
      {17, "DunsaloRenamed_UID", "Dunsalo 2ch"},
  };
  const auto offered = OnboardingAudioSelectionPolicy::supportedDevices(devices);
  std::vector<std::uint32_t> ids;
  for (const auto& device : offered) {
    ids.push_back(device.id);
  }
  EXPECT_EQ(ids, (std::vector<std::uint32_t>{12, 13, 16, 17}));
  EXPECT_TRUE(OnboardingAudioSelectionPolicy::supportedDevices({}).empty());
}

TEST(OnboardingRemotePhotoKind, PictureOfEachSourceAndSelectedModel) {
  using Kind = OnboardingRemotePhotoKind;
  using Model = XiaomiRemoteModel;
  using Source = OnboardingControlSource;
  const Kind rc001 = Kind::ResourcePhoto{"RC001-remote-photo"};
  const Kind rc003 = Kind::ResourcePhoto{"RC003-remote-photo"};
  struct Case {
    Source source;
    std::optional<Model> model;
    Kind expected;
  };
  const Case cases[] = {
      {Source::xiaomiRemote, Model::rc001, rc001},
      {Source::xiaomiRemote, Model::rc003, rc003},
      {Source::xiaomiRemote, std::nullopt, rc003},
      {Source::xiaomiRemote, Model::appleSiriRemoteA2854, rc003},
      {Source::xiaomiRemote, Model::chromecastVoiceRemote, rc003},
      {Source::xiaomiRemote, Model::unknown, rc003},
      {Source::siriRemote, Model::rc001, Kind::SiriRemote{}},
      {Source::chromecastRemote, std::nullopt, Kind::ChromecastRemote{}},
      {Source::unselected, Model::rc001, Kind::GenericRemote{}},
      {Source::appleCompanion, std::nullopt, Kind::GenericRemote{}},
      {Source::webRemote, Model::rc003, Kind::GenericRemote{}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(lumaro::toRaw(c.source)) + " with " +
                 (c.model ? std::string(lumaro::toRaw(*c.model)) : "no profile"));
    EXPECT_EQ(Kind::resolve(c.source, c.model), c.expected);
  }
}

TEST(OnboardingCapabilities, EqualOnlyWhenEveryFactAndTheCountAre) {
  OnboardingCapabilities observed;
  observed.bluetoothGranted = true;
  observed.testedRemoteButtonCount = 2;
  auto oneMoreButton = observed;
  ++oneMoreButton.testedRemoteButtonCount;
  auto manualInput = observed;
  manualInput.manualTranscriptInputObserved = true;
  EXPECT_EQ(observed, OnboardingCapabilities(observed));
  EXPECT_NE(observed, oneMoreButton);
  EXPECT_NE(observed, manualInput);
}

}  // namespace
}  // namespace kestrune
