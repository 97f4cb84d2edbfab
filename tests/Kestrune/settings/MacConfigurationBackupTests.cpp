// The complete configuration backup envelope: writing, the checked reading with its version
// table, the size limit, the routing of opened files and the coded preferences record.

#include <gtest/gtest.h>

#include <string>

#include "Foundation/json/Json.h"
#include "Kestrune/remote_profiles/RemoteProfilesJson.h"
#include "Kestrune/settings/MacConfigurationBackup.h"

namespace kestrune {
namespace {

using lumaro::json::Json;

const lumaro::Bytes kBackupContent = lumaro::bytesOf(R"({"preferences":{"b":1,"a":2},"x":[]})");

Json writtenEnvelope() {
  auto bytes = MacConfigurationBackup{kBackupContent, std::nullopt}.encoded("2.0.0", "41");
  return *lumaro::json::parse(lumaro::stringOf(*bytes));
}

ConfigurationResult<MacConfigurationBackup> decodeEnvelope(const Json& envelope,
                                                           const std::string& platform = "macOS",
                                                           const std::string& version = "2.0.0") {
  return MacConfigurationBackup::decode(lumaro::bytesOf(lumaro::json::dump(envelope)), platform,
                                        version);
}

// A JSON object of exactly `size` bytes: a text member padded to fit.
lumaro::Bytes objectOfSize(std::size_t size, const std::string& head) {
  std::string text = head + R"("padding":")";
  text += std::string(size - text.size() - 2, 'p');
  text += "\"}";
  return lumaro::bytesOf(text);
}

TEST(MacConfigurationBackup, WrittenEnvelopeReadsBackItsConfiguration) {
  const MacConfigurationBackup backup{kBackupContent, std::nullopt};
  auto bytes = backup.encoded("2.3.1", "512");
  ASSERT_TRUE(bytes);
  const Json envelope = *lumaro::json::parse(lumaro::stringOf(*bytes));
  EXPECT_EQ(envelope["format"], "lumaro-macos-configuration");
  EXPECT_EQ(envelope["schemaVersion"], 2);
  EXPECT_EQ(envelope["type"], "personalBackup");
  EXPECT_EQ(envelope["product"], "Lumaro");
  EXPECT_EQ(envelope["platform"], "macOS");
  // The parsed envelope keeps the written (sorted) member order.
  EXPECT_EQ(envelope["source"], (Json{{"build", "512"}, {"version", "2.3.1"}}));
  EXPECT_EQ(envelope["requirements"], (Json{{"minimumAppVersion", "2.0.0"},
                                            {"platform", "macOS"},
                                            {"reader", "lumaro-macos-configuration/2"}}));
  EXPECT_TRUE(envelope["configuration"].is_object());
  EXPECT_FALSE(envelope.contains("components"));

  auto decoded = MacConfigurationBackup::decode(*bytes, "macOS", "2.0.0");
  ASSERT_TRUE(decoded);
  EXPECT_EQ(lumaro::stringOf(decoded->configuration), R"({"preferences":{"a":2,"b":1},"x":[]})");
  EXPECT_EQ(decoded->components, std::nullopt);

  auto notJson = MacConfigurationBackup{lumaro::bytesOf("{"), std::nullopt}.encoded("2.0.0", "1");
  ASSERT_FALSE(notJson);
  EXPECT_TRUE(std::holds_alternative<lumaro::json::DecodeError>(notJson.error()));
}

TEST(MacConfigurationBackup, EnvelopeChecks) {
  struct Case {
    const char* name;
    Json change;
    std::string platform = "macOS";
    std::string version = "2.0.0";
    bool accepted = false;
  };
  const Json readerOne{{"reader", "lumaro-macos-configuration/1"},
                       {"platform", "macOS"},
                       {"minimumAppVersion", "2.0.0"}};
  const Case cases[] = {
      {"as written", Json::object(), "macOS", "2.0.0", true},
      {"schema 1 naming reader 1",
       {{"schemaVersion", 1}, {"requirements", readerOne}},
       "macOS",
       "2.0.0",
       true},
      {"schema 1 naming reader 2", {{"schemaVersion", 1}}},
      {"schema 3", {{"schemaVersion", 3}}},
      {"schema as text", {{"schemaVersion", "2"}}},
      {"minimum 2.0.1",
       {{"requirements",
         {{"reader", "lumaro-macos-configuration/2"},
          {"platform", "macOS"},
          {"minimumAppVersion", "2.0.1"}}}},
       "macOS",
       "10.0"},
      {"running 1.9.9", Json::object(), "macOS", "1.9.9"},
      {"running 2.1", Json::object(), "macOS", "2.1", true},
      {"running 10.0", Json::object(), "macOS", "10.0", true},
      {"foreign reader platform",
       {{"platform", "linux"},
        {"requirements",
         {{"reader", "lumaro-macos-configuration/2"},
          {"platform", "linux"},
          {"minimumAppVersion", "2.0.0"}}}},
       "linux"},
      {"platform mismatch", {{"platform", "windows"}}},
      {"empty build", {{"source", {{"version", "2.0.0"}, {"build", ""}}}}},
      {"numeric source member", {{"source", {{"version", "2.0.0"}, {"build", "1"}, {"n", 3}}}}},
      {"extra text source member",
       {{"source", {{"version", "2.0.0"}, {"build", "1"}, {"host", "mini"}}}},
       "macOS",
       "2.0.0",
       true},
      {"wrong format", {{"format", "lumaro-transfer"}}},
      {"wrong type", {{"type", "macro"}}},
      {"wrong product", {{"product", "Kestrune"}}},
      {"configuration as text", {{"configuration", "{}"}}},
      {"components as text", {{"components", "x"}}},
      {"unknown member", {{"comment", 1}}, "macOS", "2.0.0", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Json envelope = writtenEnvelope();
    envelope.update(c.change);
    auto decoded = decodeEnvelope(envelope, c.platform, c.version);
    if (c.accepted) {
      EXPECT_TRUE(decoded);
    } else {
      ASSERT_FALSE(decoded);
      EXPECT_EQ(decoded.error(), ConfigurationFailure(AppConfigurationError::unsupportedVersion));
    }
  }
  Json missingSource = writtenEnvelope();
  missingSource.erase("source");
  EXPECT_FALSE(decodeEnvelope(missingSource));
  EXPECT_FALSE(decodeEnvelope(Json::array()));
}

TEST(MacConfigurationBackup, ComponentsComeBackWithSortedKeys) {
  Json envelope = writtenEnvelope();
  envelope["components"] = {{"z", 1}, {"a", {{"y", true}, {"b", false}}}};
  auto decoded = decodeEnvelope(envelope);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(lumaro::stringOf(*decoded->components), R"({"a":{"b":false,"y":true},"z":1})");

  const MacConfigurationBackup withComponents{kBackupContent, lumaro::bytesOf("[1,2]")};
  auto written = withComponents.encoded("2.0.0", "1");
  ASSERT_TRUE(written);
  EXPECT_EQ(MacConfigurationBackup::decode(*written, "macOS", "2.0.0")->components,
            lumaro::bytesOf("[1,2]"));
}

TEST(MacConfigurationBackup, SizeLimitHoldsBeforeParsing) {
  // At the limit the file is read (and refused for its content); past it, before parsing.
  const auto atLimit = objectOfSize(kConfigurationFileSizeLimit, "{");
  const auto pastLimit = objectOfSize(kConfigurationFileSizeLimit + 1, "{");
  ASSERT_EQ(atLimit.size(), 33'554'432u);

  auto decodedAtLimit = MacConfigurationBackup::decode(atLimit, "macOS", "2.0.0");
  EXPECT_EQ(decodedAtLimit.error(),
            ConfigurationFailure(AppConfigurationError::unsupportedVersion));
  auto detectedAtLimit = detectConfigurationImportDestination(
      objectOfSize(kConfigurationFileSizeLimit, R"({"format":"lumaro-transfer","type":"macro",)"));
  EXPECT_EQ(detectedAtLimit, ConfigurationImportDestination::completeConfiguration);

  // Past the limit even text that is not JSON is refused without a parse error.
  auto notJson = lumaro::Bytes(kConfigurationFileSizeLimit + 1, '{');
  EXPECT_EQ(MacConfigurationBackup::decode(notJson, "macOS", "2.0.0").error(),
            ConfigurationFailure(AppConfigurationError::unsupportedVersion));
  EXPECT_EQ(detectConfigurationImportDestination(notJson).error(),
            ConfigurationFailure(AppConfigurationError::invalidValues));
  EXPECT_EQ(detectConfigurationImportDestination(pastLimit).error(),
            ConfigurationFailure(AppConfigurationError::invalidValues));

  // Writing: a configuration whose envelope outgrows the limit gives no bytes.
  auto tooLarge =
      MacConfigurationBackup{objectOfSize(kConfigurationFileSizeLimit - 100, "{"), std::nullopt}
          .encoded("2.0.0", "1");
  ASSERT_FALSE(tooLarge);
  EXPECT_EQ(tooLarge.error(), ConfigurationFailure(AppConfigurationError::invalidValues));
}

TEST(ConfigurationImportDestination, RoutesByFormatAndType) {
  struct Case {
    const char* file;
    std::optional<ConfigurationImportDestination> destination;
  };
  const Case cases[] = {
      {R"({"format":"lumaro-transfer","type":"macro"})",
       ConfigurationImportDestination::completeConfiguration},
      {R"({"format":"lumaro-transfer","type":"personalBackup"})",
       ConfigurationImportDestination::completeConfiguration},
      {R"({"format":"lumaro-transfer","type":"application"})",
       ConfigurationImportDestination::completeConfiguration},
      {R"({"format":"lumaro-transfer","type":"buttonProfile"})",
       ConfigurationImportDestination::buttonProfile},
      {R"({"format":"lumaro-transfer"})", std::nullopt},
      {R"({"format":"lumaro-transfer","type":7})", std::nullopt},
      {R"({"format":"lumaro-transfer","type":"theme"})", std::nullopt},
      {R"({"format":"lumaro-macos-configuration","type":"anything"})",
       ConfigurationImportDestination::completeConfiguration},
      {R"({"type":"macro"})", std::nullopt},
      {R"(["lumaro-transfer"])", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    auto destination = detectConfigurationImportDestination(lumaro::bytesOf(c.file));
    if (c.destination) {
      EXPECT_EQ(destination, *c.destination);
    } else {
      ASSERT_FALSE(destination);
      EXPECT_EQ(destination.error(), ConfigurationFailure(AppConfigurationError::invalidValues));
    }
  }
  auto notJson = detectConfigurationImportDestination(lumaro::bytesOf("format"));
  ASSERT_FALSE(notJson);
  EXPECT_TRUE(std::holds_alternative<lumaro::json::DecodeError>(notJson.error()));
}

TEST(ConfigurationImportRoute, ReadsTheFormatOnlyAsTheTopLevelObjectsText) {
  using enum ConfigurationImportRoute;
  struct Case {
    std::string file;
    std::optional<ConfigurationImportRoute> route;  // none: refused as unsupported
  };
  const Case cases[] = {
      {R"({"format":"lumaro-macos-configuration"})", completeBackup},
      {R"({"format":"lumaro-transfer","type":"personalBackup"})", std::nullopt},
      {R"({"formatVersion":2,"settings":{}})", olderSettings},
      {R"({"format":"lumaro-settings"})", olderSettings},
      {R"({"format":7})", olderSettings},
      {R"({"format":["lumaro-macos-configuration"]})", olderSettings},
      {R"([{"format":"lumaro-transfer"}])", olderSettings},
      {"[1,2]", olderSettings},
      {"\"lumaro-macos-configuration\"", olderSettings},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const auto route = routeConfigurationImport(lumaro::bytesOf(c.file));
    if (c.route) {
      EXPECT_EQ(route, *c.route);
    } else {
      ASSERT_FALSE(route);
      EXPECT_EQ(route.error(), ConfigurationFailure(AppConfigurationError::unsupportedVersion));
    }
  }
  // Text that is not JSON, and arrays nested past the reader's depth, are the reader's errors.
  for (const std::string& file :
       {std::string("format"), std::string(100'000, '[') + std::string(100'000, ']')}) {
    const auto route = routeConfigurationImport(lumaro::bytesOf(file));
    ASSERT_FALSE(route);
    EXPECT_TRUE(std::holds_alternative<lumaro::json::DecodeError>(route.error()));
  }
}

TEST(CompleteConfigurationPreferences, OptionalMembersMayBeAbsent) {
  const Json preferences{{"remoteDeviceProfiles", Json::array()},
                         {"chromecastAllowSystemReservedKeys", true},
                         {"chromecastSystemReservedExceptions", {"home", "back"}},
                         {"chromecastEnabled", false},
                         {"chromecastVoiceMode", "hold"},
                         {"siriRemoteScrollArrowReversed", false},
                         {"siriRemoteEnabled", true},
                         {"siriRemoteNeedsUserAction", false},
                         {"localTranscriptHistoryEnabled", true},
                         {"localOriginalAudioRecordingEnabled", false}};
  auto decoded = lumaro::json::fromJson<CompleteConfigurationPreferences>(preferences);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->selectedRemoteProfileID, std::nullopt);
  EXPECT_EQ(decoded->voiceTool, std::nullopt);
  EXPECT_EQ(decoded->chromecastVoiceMode, ChromecastVoiceMode::hold);
  // Written back: the exceptions ascending, the absent members left out.
  auto encoded = lumaro::json::toJson(*decoded);
  EXPECT_EQ((*encoded)["chromecastSystemReservedExceptions"], (Json{"back", "home"}));
  EXPECT_FALSE(encoded->contains("voiceTool"));

  for (const char* key : {"siriRemoteEnabled", "remoteDeviceProfiles"}) {
    SCOPED_TRACE(key);
    Json missing = preferences;
    missing.erase(key);
    EXPECT_FALSE(lumaro::json::fromJson<CompleteConfigurationPreferences>(missing));
  }
  Json unknownTool = preferences;
  unknownTool["voiceTool"] = "dictaphone";
  EXPECT_FALSE(lumaro::json::fromJson<CompleteConfigurationPreferences>(unknownTool));
}

TEST(MacConfigurationBackup, VersionsCompareDigitRunsByValue) {
  EXPECT_TRUE(isVersionAtLeast("2.0.0", "2.0.0"));
  EXPECT_TRUE(isVersionAtLeast("10.0", "2.0.0"));
  EXPECT_TRUE(isVersionAtLeast("2.10", "2.9"));
  EXPECT_TRUE(isVersionAtLeast("02.0.0", "2.0.0"));
  EXPECT_FALSE(isVersionAtLeast("1.9.9", "2.0.0"));
  EXPECT_FALSE(isVersionAtLeast("2.0", "2.0.0"));
  EXPECT_FALSE(isVersionAtLeast("", "2.0.0"));
}

}  // namespace
}  // namespace kestrune
