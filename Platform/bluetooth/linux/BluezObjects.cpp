#include "Platform/bluetooth/linux/BluezObjects.h"

#include <algorithm>

namespace lumaro::platform {

namespace {

template <class T>
const T* alternative(const BluezProperties& properties, std::string_view name) {
  const auto found = properties.find(name);
  return found == properties.end() ? nullptr : std::get_if<T>(&found->second.value);
}

bool isAvailable(BluezServiceStatus status) {
  return status == BluezServiceStatus::present;
}

}  // namespace

std::optional<bool> boolProperty(const BluezProperties& properties, std::string_view name) {
  const bool* found = alternative<bool>(properties, name);
  return found ? std::optional<bool>(*found) : std::nullopt;
}

std::optional<std::int64_t> integerProperty(const BluezProperties& properties,
                                            std::string_view name) {
  const std::int64_t* found = alternative<std::int64_t>(properties, name);
  return found ? std::optional<std::int64_t>(*found) : std::nullopt;
}

const std::string* textProperty(const BluezProperties& properties, std::string_view name) {
  return alternative<std::string>(properties, name);
}

const std::vector<std::string>* textsProperty(const BluezProperties& properties,
                                              std::string_view name) {
  return alternative<std::vector<std::string>>(properties, name);
}

const Bytes* bytesProperty(const BluezProperties& properties, std::string_view name) {
  return alternative<Bytes>(properties, name);
}

const BluezProperties* interfaceOf(const BluezObjectMap& objects, std::string_view path,
                                   std::string_view interface) {
  const auto object = objects.find(path);
  if (object == objects.end()) {
    return nullptr;
  }
  const auto found = object->second.find(interface);
  return found == object->second.end() ? nullptr : &found->second;
}

void applyBluezUpdate(BluezObjectMap& objects, BluezServiceStatus& status, BluezUpdate& update) {
  if (auto* loaded = std::get_if<BluezLoaded>(&update)) {
    objects = loaded->objects;
    status = BluezServiceStatus::present;
    return;
  }
  if (const auto* unavailable = std::get_if<BluezUnavailable>(&update)) {
    objects.clear();
    status = unavailable->status;
    return;
  }
  if (!isAvailable(status)) {
    // Nothing is loaded: what the next load brings already holds this change.
    update = BluezUnavailable{status};
    return;
  }
  if (auto* added = std::get_if<BluezInterfacesAdded>(&update)) {
    for (const auto& [interface, properties] : added->interfaces) {
      objects[added->path][interface] = properties;
    }
    return;
  }
  if (auto* removed = std::get_if<BluezInterfacesRemoved>(&update)) {
    const auto object = objects.find(removed->path);
    if (object == objects.end()) {
      return;
    }
    for (const std::string& interface : removed->interfaces) {
      object->second.erase(interface);
    }
    if (object->second.empty()) {
      objects.erase(object);
    }
    return;
  }
  auto& changed = std::get<BluezPropertiesChanged>(update);
  const auto object = objects.find(changed.path);
  const auto interface = object == objects.end() ? BluezInterfaces::iterator{}
                                                 : object->second.find(changed.interface);
  if (object == objects.end() || interface == object->second.end()) {
    changed.changed.clear();
    changed.invalidated.clear();
    return;
  }
  BluezProperties& properties = interface->second;
  for (const auto& [name, value] : changed.changed) {
    properties[name] = value;
  }
  std::erase_if(changed.invalidated,
                [&properties](const std::string& name) { return properties.erase(name) == 0; });
}

}  // namespace lumaro::platform
