#include "Kestrune/remote_profiles/RemoteDeviceNamePolicy.h"

#include <algorithm>
#include <array>
#include <compare>
#include <map>

#include "Kestrune/remote_profiles/RemoteDeviceIdentity.h"
#include "Kestrune/remote_profiles/VoiceRemoteCatalog.h"
#include "Platform/text/TextServices.h"
#include "Platform/text/Transliteration.h"
#include "Platform/text/Unicode.h"

namespace kestrune::RemoteDeviceNamePolicy {
namespace {

namespace text = lumaro::platform::text;

// Texts compare as the platform compares strings: by canonical equivalence.
bool canonicallyEqual(std::string_view left, std::string_view right) {
  return left == right || text::nfc(left) == text::nfc(right);
}

constexpr std::array kSiriCommon{std::string_view("siri remote"),
                                 std::string_view("apple tv remote"),
                                 std::string_view("apple remote")};

// Names the maker gives every unit of the model, in lower case.
bool isFactoryName(std::string_view lowercasedName, XiaomiRemoteModel model) {
  const auto inList = [&](std::initializer_list<std::string_view> names) {
    return std::find(names.begin(), names.end(), lowercasedName) != names.end();
  };
  const auto adopted = [&] {
    return VoiceRemoteCatalog::adoptedAdvertisedNames().contains(lowercasedName);
  };
  const auto siri = [&] {
    return std::find(kSiriCommon.begin(), kSiriCommon.end(), lowercasedName) != kSiriCommon.end();
  };
  switch (model) {
    case XiaomiRemoteModel::rc001:
    case XiaomiRemoteModel::rc003:
      // Both spellings of the Chinese names: with and without a space before "2".
      return adopted() || inList({"小米蓝牙遥控器 2", "小米蓝牙遥控器 2 pro"});
    case XiaomiRemoteModel::appleSiriRemoteA2854:
      return siri() || inList({"苹果遥控器 type-c", "apple remote type-c"});
    case XiaomiRemoteModel::appleSiriRemoteA2540:
      return siri() || inList({"苹果遥控器 lightning", "apple remote lightning"});
    case XiaomiRemoteModel::chromecastVoiceRemote:
      return inList({"chromecast 遥控器", "chromecast remote"});
    case XiaomiRemoteModel::unknown:
      return adopted();
  }
  return false;
}

int cardModelRank(XiaomiRemoteModel model) {
  switch (model) {
    case XiaomiRemoteModel::rc001:
    case XiaomiRemoteModel::rc003:
      return 0;
    case XiaomiRemoteModel::appleSiriRemoteA2854:
    case XiaomiRemoteModel::appleSiriRemoteA2540:
      return 1;
    case XiaomiRemoteModel::chromecastVoiceRemote:
      return 2;
    case XiaomiRemoteModel::unknown:
      return 3;
  }
  return 3;
}

// Sort keys are in NFC, so byte order is the order of their code points.
std::weak_ordering compareCardNames(const std::string& leftKey, const std::string& rightKey,
                                    bool emptyLast) {
  if (emptyLast && leftKey.empty() != rightKey.empty()) {
    return leftKey.empty() ? std::weak_ordering::greater : std::weak_ordering::less;
  }
  return leftKey <=> rightKey;
}

// "<model raw value>|<SYSTEM NAME>" when the system name looks like a serial number.
std::optional<std::string> serialKey(const RemoteDeviceProfile& profile,
                                     const SystemNameFunction& systemName) {
  const auto name = systemName(profile);
  if (!name || !RemoteDeviceIdentity::looksLikeSerial(*name)) {
    return std::nullopt;
  }
  return std::string(lumaro::toRaw(profile.model)) + "|" + text::nfc(text::uppercased(*name));
}

}  // namespace

std::string normalizedName(std::string_view name) {
  std::u32string scalars = text::scalars(name);
  for (char32_t& scalar : scalars) {
    if (scalar == U'\t' || text::isNewline(scalar)) {
      scalar = U' ';
    }
  }
  const std::string joined = text::utf8(scalars);
  return text::nfc(text::trimmingWhitespaceAndNewlines(joined));
}

std::optional<std::string> customName(const std::optional<std::string>& systemName,
                                      XiaomiRemoteModel model,
                                      const std::optional<std::string>& serialNumber) {
  if (!systemName) {
    return std::nullopt;
  }
  std::string normalized = normalizedName(*systemName);
  if (normalized.empty()) {
    return std::nullopt;
  }
  if (isAppleSiriRemote(model) && serialNumber && !serialNumber->empty() &&
      canonicallyEqual(*systemName, *serialNumber)) {
    return std::string();
  }
  if (isFactoryName(text::nfc(text::lowercased(normalized)), model)) {
    return std::string();
  }
  return normalized;
}

std::string displayName(const RemoteDeviceProfile& profile,
                        std::span<const RemoteDeviceProfile> among, std::string_view defaultName) {
  const std::string name = normalizedName(profile.customName);
  std::vector<const RemoteDeviceProfile*> group;
  for (const auto& candidate : among) {
    const bool member = name.empty() ? candidate.model == profile.model
                                     : normalizedName(candidate.customName) == name;
    if (member) {
      group.push_back(&candidate);
    }
  }
  const std::string base = name.empty() ? std::string(defaultName) : name;
  if (group.size() < 2) {
    return base;
  }
  const auto found = std::find_if(group.begin(), group.end(), [&](const RemoteDeviceProfile* p) {
    return p->id == profile.id;
  });
  if (found == group.end()) {
    return base;
  }
  return base + " " + std::to_string(found - group.begin() + 1);
}

std::string cardSortKey(const std::optional<std::string>& name) {
  if (!name) {
    return {};
  }
  std::string key = normalizedName(*name);
  if (key.empty()) {
    return {};
  }
  if (auto latin = text::transformed(key, text::TextTransform::toLatin)) {
    key = std::move(*latin);
  }
  if (auto stripped = text::transformed(key, text::TextTransform::stripDiacritics)) {
    key = std::move(*stripped);
  }
  key = text::folded(
      key, {.caseInsensitive = true, .diacriticInsensitive = true, .widthInsensitive = true});
  std::u32string joined;
  std::u32string piece;
  for (char32_t scalar : text::scalars(key)) {
    if (!text::isWhitespaceOrNewline(scalar)) {
      piece.push_back(scalar);
      continue;
    }
    if (!piece.empty()) {
      joined += joined.empty() ? piece : U" " + piece;
      piece.clear();
    }
  }
  if (!piece.empty()) {
    joined += joined.empty() ? piece : U" " + piece;
  }
  return text::utf8(joined);
}

std::vector<RemoteDeviceProfile> sortedForCards(std::span<const RemoteDeviceProfile> profiles,
                                                const ModelNameFunction& modelName,
                                                const SystemNameFunction& systemName) {
  struct Keyed {
    const RemoteDeviceProfile* profile;
    int rank;
    std::string modelKey;
    std::string systemKey;
    std::string id;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(profiles.size());
  for (const auto& profile : profiles) {
    keyed.push_back({&profile, cardModelRank(profile.model), cardSortKey(modelName(profile)),
                     cardSortKey(systemName(profile)), profile.id.lowercaseString()});
  }
  std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& left, const Keyed& right) {
    if (left.rank != right.rank) {
      return left.rank < right.rank;
    }
    if (auto order = compareCardNames(left.modelKey, right.modelKey, false); order != 0) {
      return order < 0;
    }
    if (auto order = compareCardNames(left.systemKey, right.systemKey, true); order != 0) {
      return order < 0;
    }
    return left.id < right.id;
  });
  std::vector<RemoteDeviceProfile> sorted;
  sorted.reserve(keyed.size());
  for (const auto& entry : keyed) {
    sorted.push_back(*entry.profile);
  }
  return sorted;
}

std::vector<RemoteDeviceProfile> cardsWithoutRepeatedSerial(
    std::span<const RemoteDeviceProfile> profiles, std::optional<lumaro::Uuid> selectedProfileID,
    const ConnectedFunction& isConnected, const SystemNameFunction& systemName) {
  std::optional<std::string> selectedKey;
  if (selectedProfileID) {
    const auto selected = std::find_if(profiles.begin(), profiles.end(),
                                       [&](const auto& p) { return p.id == *selectedProfileID; });
    if (selected != profiles.end()) {
      selectedKey = serialKey(*selected, systemName);
    }
  }
  std::vector<RemoteDeviceProfile> cards;
  std::map<std::string, std::size_t> positionBySerial;
  for (const auto& profile : profiles) {
    const auto key = serialKey(profile, systemName);
    if (!key || key == selectedKey) {
      cards.push_back(profile);
      continue;
    }
    const auto [position, inserted] = positionBySerial.emplace(*key, cards.size());
    if (inserted) {
      cards.push_back(profile);
    } else if (isConnected(profile) && !isConnected(cards[position->second])) {
      cards[position->second] = profile;
    }
  }
  return cards;
}

}  // namespace kestrune::RemoteDeviceNamePolicy
