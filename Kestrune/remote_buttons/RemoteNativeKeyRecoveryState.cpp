// The JSON form of the native-key mapper's recovery record, and the three remote families.

#include <utility>

#include "Foundation/json/Json.h"
#include "Kestrune/remote_buttons/RemoteNativeKeyMapper.h"
#include "Platform/boot/BootSession.h"

namespace kestrune {

namespace {

using lumaro::json::Coder;
using lumaro::json::CodingPath;
using lumaro::json::Json;

}  // namespace

std::optional<lumaro::Bytes> RemoteNativeKeyMapper::encodeRecoveryState(
    const RecoveryState& state) {
  lumaro::json::Encoder encoder;
  const CodingPath root;
  Json object = Json::object();
  object["bootSession"] = state.bootSession;
  Json originals = Json::array();
  for (const auto& [registryID, entries] : state.originals) {
    originals.push_back(registryID);
    originals.push_back(Coder<std::vector<HIDUsageMapping>>::encode(
        entries, encoder, root.child("originals").child(originals.size())));
  }
  object["originals"] = std::move(originals);
  if (state.sources) {
    object["sources"] =
        Coder<std::vector<std::uint64_t>>::encode(*state.sources, encoder, root.child("sources"));
  }
  if (encoder.error()) {
    return std::nullopt;
  }
  return lumaro::bytesOf(lumaro::json::dump(object));
}

std::optional<RemoteNativeKeyMapper::RecoveryState> RemoteNativeKeyMapper::decodeRecoveryState(
    std::span<const std::uint8_t> data) {
  auto parsed = lumaro::json::parse(lumaro::stringOf(data));
  if (!parsed || !parsed->is_object()) {
    return std::nullopt;
  }
  const Json& object = *parsed;
  const CodingPath root;
  RecoveryState state;

  auto bootSession = object.find("bootSession");
  if (bootSession == object.end()) {
    return std::nullopt;
  }
  auto session = Coder<std::string>::decode(*bootSession, root.child("bootSession"));
  if (!session) {
    return std::nullopt;
  }
  state.bootSession = std::move(*session);

  // Alternating registry identifier and entries; an odd count is corrupt, and a repeated
  // identifier takes its later entries.
  auto originals = object.find("originals");
  if (originals == object.end() || !originals->is_array() || originals->size() % 2 != 0) {
    return std::nullopt;
  }
  for (std::size_t i = 0; i < originals->size(); i += 2) {
    auto registryID = Coder<std::uint64_t>::decode((*originals)[i], root.child(i));
    auto entries =
        Coder<std::vector<HIDUsageMapping>>::decode((*originals)[i + 1], root.child(i + 1));
    if (!registryID || !entries) {
      return std::nullopt;
    }
    state.originals.insert_or_assign(*registryID, std::move(*entries));
  }

  auto sources = object.find("sources");
  if (sources != object.end() && !sources->is_null()) {
    auto decoded = Coder<std::vector<std::uint64_t>>::decode(*sources, root.child("sources"));
    if (!decoded) {
      return std::nullopt;
    }
    state.sources = std::move(*decoded);
  }
  return state;
}

const std::set<std::uint64_t>& RemoteNativeKeyMapper::legacyRecordedSources() {
  static const std::set<std::uint64_t> sources{hidUsageCode(0x07, 0x35), hidUsageCode(0x07, 0x80),
                                               hidUsageCode(0x07, 0x81)};
  return sources;
}

const std::vector<HIDUsageMapping>& RemoteNativeKeyMapper::mappings() {
  static const std::vector<HIDUsageMapping> mappings{
      {hidUsageCode(0x07, 0x28), 0},  // Return: ok
      {hidUsageCode(0x07, 0x4A), 0},  // Home: home
      {hidUsageCode(0x07, 0x4F), 0},  // Right Arrow: right
      {hidUsageCode(0x07, 0x50), 0},  // Left Arrow: left
      {hidUsageCode(0x07, 0x51), 0},  // Down Arrow: down
      {hidUsageCode(0x07, 0x52), 0},  // Up Arrow: up
      {hidUsageCode(0x07, 0x65), 0},  // Application: menu
      {hidUsageCode(0x07, 0x66), 0},  // Power: power
      {hidUsageCode(0x07, 0x35), 0},  // Grave Accent: tv
      {hidUsageCode(0x07, 0x80), 0},  // Volume Up: volume_up
      {hidUsageCode(0x07, 0x81), 0},  // Volume Down: volume_down
  };
  return mappings;
}

std::optional<std::string> RemoteNativeKeyMapper::systemBootSession() {
  return lumaro::platform::systemBootSession();
}

RemoteNativeKeyFamily xiaomiNativeKeyFamily() {
  return {"xiaomi", RemoteNativeKeyMapper::mappings(), "lumaro.native-key-mapping-recovery.v1",
          xiaomiRemoteServices()};
}

RemoteNativeKeyFamily siriRemoteNativeKeyFamily() {
  return {"siri_remote", {}, "lumaro.native-key-mapping-recovery.siri.v1", siriRemoteServices()};
}

RemoteNativeKeyFamily chromecastNativeKeyFamily() {
  return {"chromecast",
          {},
          "lumaro.native-key-mapping-recovery.chromecast.v1",
          chromecastRemoteServices()};
}

std::unique_ptr<RemoteNativeKeyMapper> makeNativeKeyMapper(const RemoteNativeKeyFamily& family,
                                                           lumaro::platform::HidEventSystem& system,
                                                           lumaro::platform::UserDefaults& defaults,
                                                           std::optional<std::string> bootSession) {
  return std::make_unique<RemoteNativeKeyMapper>(family.family, family.mappings, family.recoveryKey,
                                                 systemServiceProvider(system, family.services),
                                                 defaults, std::move(bootSession),
                                                 RemoteNativeKeyMapper::StateWriter{});
}

}  // namespace kestrune
