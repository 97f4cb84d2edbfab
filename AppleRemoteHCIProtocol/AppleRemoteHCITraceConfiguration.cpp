#include "AppleRemoteHCIProtocol/AppleRemoteHCITraceConfiguration.h"

#include "Platform/defaults/PropertyList.h"
#include "Platform/defaults/PropertyListXml.h"

namespace lumaro::hci {

namespace {

using platform::PropertyList;
using platform::PropertyListDictionary;
using Error = AppleRemoteHCIConfigurationError;

// The keys that must be off (or absent) before the live-button trace goes on, in checking order.
constexpr std::array<std::string_view, 4> kConflictingTraceKeys{"HCILiveTraces", "HCIFileTraces",
                                                                "RawAudioTrace", "HCISkipAuth"};

Expected<PropertyListDictionary, Error> preferences(const std::optional<Bytes>& bytes) {
  if (!bytes) {
    return PropertyListDictionary{};
  }
  auto parsed = platform::parsePropertyList(*bytes);
  if (!parsed || !parsed->isDictionary()) {
    return unexpected(Error::malformedPreferences);
  }
  return *parsed->dictionaryIfAny();
}

// libplist writes every dictionary it is given; the binary form cannot come out empty.
Expected<Bytes, Error> serialized(PropertyListDictionary dictionary) {
  Bytes bytes = platform::propertyListBinary(PropertyList(std::move(dictionary)));
  if (bytes.empty()) {
    return unexpected(Error::malformedPreferences);
  }
  return bytes;
}

const PropertyList* traceValue(const PropertyListDictionary& dictionary) {
  auto found = dictionary.find(AppleRemoteHCITraceConfiguration::traceKey);
  return found != dictionary.end() ? &found->second : nullptr;
}

bool sameValue(const PropertyList* a, const PropertyList* b) {
  if (a == nullptr || b == nullptr) {
    return a == b;
  }
  return platform::isEqualPropertyListObject(*a, *b);
}

bool sameDictionary(const PropertyListDictionary& a, const PropertyListDictionary& b) {
  return platform::isEqualPropertyListObject(PropertyList(a), PropertyList(b));
}

PropertyListDictionary liveButtonTraces() {
  return {{"StackDebugEnabled", true}, {"HCILiveTraces", true}, {"HCIFileTraces", false},
          {"RawAudioTrace", false},    {"HIDTrace", true},      {"HCISkipAuth", false}};
}

}  // namespace

Expected<Bytes, Error> AppleRemoteHCITraceConfiguration::liveButtonPreferencesData(
    const std::optional<Bytes>& current) {
  auto dictionary = preferences(current);
  if (!dictionary) {
    return unexpected(dictionary.error());
  }
  if (const PropertyList* traces = traceValue(*dictionary)) {
    const auto* entries = traces->dictionaryIfAny();
    if (entries == nullptr) {
      return unexpected(Error::malformedPreferences);
    }
    for (std::string_view key : kConflictingTraceKeys) {
      auto found = entries->find(key);
      if (found == entries->end()) {
        continue;
      }
      // Only a real Boolean false counts as off: a number or a text is someone else's setting.
      const auto* flag = std::get_if<bool>(&found->second.value());
      if (flag == nullptr || *flag) {
        return unexpected(Error::conflictingTraceConfiguration);
      }
    }
  }
  dictionary->insert_or_assign(std::string(traceKey), liveButtonTraces());
  return serialized(std::move(*dictionary));
}

Expected<AppleRemoteHCIRestoreAction, Error>
AppleRemoteHCITraceConfiguration::restoreLiveButtonAction(
    bool originalPlistPresent, const std::optional<Bytes>& originalPlistData,
    const std::optional<Bytes>& currentPlistData) {
  if (originalPlistPresent && !originalPlistData) {
    return unexpected(Error::missingOriginalPreferences);
  }
  auto original = preferences(originalPlistData);
  if (!original) {
    return unexpected(original.error());
  }
  auto current = preferences(currentPlistData);
  if (!current) {
    return unexpected(current.error());
  }
  auto installed = liveButtonPreferencesData(originalPlistData);
  if (!installed) {
    return unexpected(installed.error());
  }
  auto expected = preferences(*installed);
  if (!expected) {
    return unexpected(expected.error());
  }

  const PropertyList* originalTraces = traceValue(*original);
  const PropertyList* currentTraces = traceValue(*current);
  if (sameValue(currentTraces, originalTraces)) {
    if (originalPlistPresent || !currentPlistData) {
      return RestoreNone{};
    }
    // There was no file before and there is one now.
    if (current->empty()) {
      return RestoreMoveCurrentPreferencesToTrash{};
    }
    return RestoreNone{};
  }
  if (!sameValue(currentTraces, traceValue(*expected))) {
    return unexpected(Error::conflictingTraceConfiguration);
  }

  PropertyListDictionary restored = *current;
  if (originalTraces != nullptr) {
    restored.insert_or_assign(std::string(traceKey), *originalTraces);
  } else {
    restored.erase(std::string(traceKey));
  }
  if (originalPlistData && sameDictionary(restored, *original)) {
    return RestoreWrite{*originalPlistData};
  }
  if (originalPlistPresent || !restored.empty()) {
    auto bytes = serialized(std::move(restored));
    if (!bytes) {
      return unexpected(bytes.error());
    }
    return RestoreWrite{std::move(*bytes)};
  }
  return RestoreMoveCurrentPreferencesToTrash{};
}

Expected<Bytes, Error> AppleRemoteHCITraceConfiguration::enabledPreferencesData(
    const std::optional<Bytes>& current) {
  auto dictionary = preferences(current);
  if (!dictionary) {
    return unexpected(dictionary.error());
  }
  PropertyListDictionary traces;
  for (std::string_view key : requiredTraceKeys) {
    traces.insert_or_assign(std::string(key), true);
  }
  dictionary->insert_or_assign(std::string(traceKey), std::move(traces));
  return serialized(std::move(*dictionary));
}

Expected<AppleRemoteHCIRestoreAction, Error> AppleRemoteHCITraceConfiguration::restoreAction(
    bool originalPlistPresent, const std::optional<Bytes>& originalPlistData,
    const std::optional<Bytes>& currentPlistData) {
  if (originalPlistPresent) {
    if (!originalPlistData) {
      return unexpected(Error::missingOriginalPreferences);
    }
    return RestoreWrite{*originalPlistData};
  }
  if (!currentPlistData) {
    return RestoreNone{};
  }
  auto current = preferences(currentPlistData);
  if (!current) {
    return unexpected(current.error());
  }
  current->erase(std::string(traceKey));
  if (current->empty()) {
    return RestoreMoveCurrentPreferencesToTrash{};
  }
  auto bytes = serialized(std::move(*current));
  if (!bytes) {
    return unexpected(bytes.error());
  }
  return RestoreWrite{std::move(*bytes)};
}

}  // namespace lumaro::hci
