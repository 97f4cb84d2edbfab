#include "Kestrune/settings/MacConfigurationBackup.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string_view>

#include "Foundation/json/Json.h"
#include "Kestrune/remote_profiles/RemoteProfilesJson.h"

namespace kestrune {

using lumaro::json::Json;

namespace {

constexpr std::string_view kBackupFormat = "lumaro-macos-configuration";
constexpr std::string_view kTransferFormat = "lumaro-transfer";
constexpr std::string_view kBackupType = "personalBackup";
constexpr std::string_view kProduct = "Lumaro";
// The envelope names the platform of the application that wrote it; the Linux build writes
// and reads the same files.
constexpr std::string_view kBackupPlatform = "macOS";
constexpr std::int64_t kWrittenSchemaVersion = 2;
constexpr std::string_view kMinimumAppVersion = "2.0.0";

std::string backupReader(std::int64_t schemaVersion) {
  return std::string(kBackupFormat) + "/" + std::to_string(schemaVersion);
}

bool isEnvelopeText(const Json& object, std::string_view key, std::string_view expected) {
  auto found = object.find(key);
  return found != object.end() && found->is_string() &&
         found->get_ref<const std::string&>() == expected;
}

// An object whose every member is a text.
bool isEnvelopeObjectOfTexts(const Json& value) {
  return value.is_object() && std::ranges::all_of(value.items(), [](const auto& item) {
           return item.value().is_string();
         });
}

const std::string* envelopeTextMember(const Json& object, std::string_view key) {
  auto found = object.find(key);
  return found == object.end() ? nullptr : &found->get_ref<const std::string&>();
}

lumaro::Unexpected<ConfigurationFailure> backupRefused() {
  return configurationFailure(AppConfigurationError::unsupportedVersion);
}

ConfigurationResult<Json> parsedEnvelopeBytes(std::span<const std::uint8_t> bytes) {
  auto json = lumaro::json::parse(
      std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  if (!json) {
    return configurationFailure(json.error());
  }
  return std::move(*json);
}

lumaro::Bytes sortedEnvelopeBytes(const Json& json) {
  return lumaro::bytesOf(lumaro::json::dump(json, {.pretty = false, .sortedKeys = true}));
}

}  // namespace

ConfigurationResult<ConfigurationImportRoute> routeConfigurationImport(
    std::span<const std::uint8_t> bytes) {
  auto parsed = parsedEnvelopeBytes(bytes);
  if (!parsed) {
    return configurationFailure(std::move(parsed.error()));
  }
  if (!parsed->is_object()) {
    return ConfigurationImportRoute::olderSettings;
  }
  if (isEnvelopeText(*parsed, "format", kBackupFormat)) {
    return ConfigurationImportRoute::completeBackup;
  }
  if (isEnvelopeText(*parsed, "format", kTransferFormat)) {
    return configurationFailure(AppConfigurationError::unsupportedVersion);
  }
  return ConfigurationImportRoute::olderSettings;
}

bool isVersionAtLeast(const std::string& version, const std::string& minimum) {
  auto isDigit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < version.size() && j < minimum.size()) {
    if (isDigit(version[i]) && isDigit(minimum[j])) {
      std::size_t endI = i;
      std::size_t endJ = j;
      while (endI < version.size() && isDigit(version[endI]))
        ++endI;
      while (endJ < minimum.size() && isDigit(minimum[endJ]))
        ++endJ;
      std::string_view a(version.data() + i, endI - i);
      std::string_view b(minimum.data() + j, endJ - j);
      while (a.size() > 1 && a.front() == '0')
        a.remove_prefix(1);
      while (b.size() > 1 && b.front() == '0')
        b.remove_prefix(1);
      if (a.size() != b.size()) {
        return a.size() > b.size();
      }
      if (a != b) {
        return a > b;
      }
      i = endI;
      j = endJ;
      continue;
    }
    if (version[i] != minimum[j]) {
      return static_cast<unsigned char>(version[i]) > static_cast<unsigned char>(minimum[j]);
    }
    ++i;
    ++j;
  }
  // Equal up to the shorter one: the longer is the later version.
  return version.size() - i >= minimum.size() - j;
}

ConfigurationResult<lumaro::Bytes> MacConfigurationBackup::encoded(const std::string& version,
                                                                   const std::string& build) const {
  Json envelope = Json::object();
  envelope["format"] = std::string(kBackupFormat);
  envelope["schemaVersion"] = kWrittenSchemaVersion;
  envelope["type"] = std::string(kBackupType);
  envelope["product"] = std::string(kProduct);
  envelope["platform"] = std::string(kBackupPlatform);
  envelope["source"] = Json{{"version", version}, {"build", build}};
  envelope["requirements"] = Json{{"reader", backupReader(kWrittenSchemaVersion)},
                                  {"platform", std::string(kBackupPlatform)},
                                  {"minimumAppVersion", std::string(kMinimumAppVersion)}};
  auto parsedConfiguration = parsedEnvelopeBytes(configuration);
  if (!parsedConfiguration) {
    return configurationFailure(std::move(parsedConfiguration.error()));
  }
  envelope["configuration"] = std::move(*parsedConfiguration);
  if (components) {
    auto parsedComponents = parsedEnvelopeBytes(*components);
    if (!parsedComponents) {
      return configurationFailure(std::move(parsedComponents.error()));
    }
    envelope["components"] = std::move(*parsedComponents);
  }
  auto text = lumaro::json::dump(envelope, {.pretty = true, .sortedKeys = true});
  if (text.size() > kConfigurationFileSizeLimit) {
    return configurationFailure(AppConfigurationError::invalidValues);
  }
  return lumaro::bytesOf(text);
}

namespace {

// The envelope's schema version when it is an integer; a larger one than any reader reads as
// 1000.
std::optional<std::int64_t> envelopeSchemaVersion(const Json& envelope) {
  auto schema = envelope.find("schemaVersion");
  if (schema == envelope.end() || !schema->is_number_integer()) {
    return std::nullopt;
  }
  return schema->is_number_unsigned() ? static_cast<std::int64_t>(std::min<std::uint64_t>(
                                            schema->get<std::uint64_t>(), 1000))
                                      : schema->get<std::int64_t>();
}

// The envelope names this kind of backup, its product and this platform, the application that
// wrote it, and requirements this reader and version meet.
bool isEnvelopeReadableHere(const Json& envelope, std::int64_t schemaVersion,
                            const std::string& platform, const std::string& version) {
  if (!isEnvelopeText(envelope, "type", kBackupType) ||
      !isEnvelopeText(envelope, "product", kProduct) || platform != kBackupPlatform ||
      !isEnvelopeText(envelope, "platform", platform)) {
    return false;
  }
  auto source = envelope.find("source");
  if (source == envelope.end() || !isEnvelopeObjectOfTexts(*source)) {
    return false;
  }
  for (const char* member : {"version", "build"}) {
    const auto* text = envelopeTextMember(*source, member);
    if (!text || text->empty()) {
      return false;
    }
  }
  auto requirements = envelope.find("requirements");
  if (requirements == envelope.end() || !isEnvelopeObjectOfTexts(*requirements) ||
      !isEnvelopeText(*requirements, "reader", backupReader(schemaVersion)) ||
      !isEnvelopeText(*requirements, "platform", platform) ||
      !isEnvelopeText(*requirements, "minimumAppVersion", kMinimumAppVersion)) {
    return false;
  }
  return isVersionAtLeast(version, std::string(kMinimumAppVersion));
}

}  // namespace

ConfigurationResult<MacConfigurationBackup> MacConfigurationBackup::decode(
    std::span<const std::uint8_t> bytes, const std::string& platform, const std::string& version) {
  if (bytes.size() > kConfigurationFileSizeLimit) {
    return backupRefused();
  }
  auto parsed = parsedEnvelopeBytes(bytes);
  if (!parsed) {
    return configurationFailure(std::move(parsed.error()));
  }
  const Json& envelope = *parsed;
  if (!envelope.is_object() || !isEnvelopeText(envelope, "format", kBackupFormat)) {
    return backupRefused();
  }
  const auto schemaVersion = envelopeSchemaVersion(envelope);
  if ((schemaVersion != 1 && schemaVersion != 2) ||
      !isEnvelopeReadableHere(envelope, *schemaVersion, platform, version)) {
    return backupRefused();
  }
  auto content = envelope.find("configuration");
  if (content == envelope.end() || !content->is_object()) {
    return backupRefused();
  }
  MacConfigurationBackup backup{sortedEnvelopeBytes(*content), std::nullopt};
  if (auto extra = envelope.find("components"); extra != envelope.end()) {
    // Only a collection can stand as a JSON document of its own.
    if (!extra->is_object() && !extra->is_array()) {
      return backupRefused();
    }
    backup.components = sortedEnvelopeBytes(*extra);
  }
  return backup;
}

ConfigurationResult<ConfigurationImportDestination> detectConfigurationImportDestination(
    std::span<const std::uint8_t> bytes) {
  const auto unrecognised = configurationFailure(AppConfigurationError::invalidValues);
  if (bytes.size() > kConfigurationFileSizeLimit) {
    return unrecognised;
  }
  auto parsed = parsedEnvelopeBytes(bytes);
  if (!parsed) {
    return configurationFailure(std::move(parsed.error()));
  }
  if (!parsed->is_object()) {
    return unrecognised;
  }
  if (isEnvelopeText(*parsed, "format", kBackupFormat)) {
    return ConfigurationImportDestination::completeConfiguration;
  }
  if (!isEnvelopeText(*parsed, "format", kTransferFormat)) {
    return unrecognised;
  }
  for (std::string_view type :
       {kBackupType, std::string_view("macro"), std::string_view("application")}) {
    if (isEnvelopeText(*parsed, "type", type)) {
      return ConfigurationImportDestination::completeConfiguration;
    }
  }
  if (isEnvelopeText(*parsed, "type", "buttonProfile")) {
    return ConfigurationImportDestination::buttonProfile;
  }
  return unrecognised;
}

}  // namespace kestrune
