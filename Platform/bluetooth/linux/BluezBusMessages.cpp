#include "Platform/bluetooth/linux/BluezBusMessages.h"

#include <cstdint>
#include <string_view>

namespace lumaro::platform::bluez_bus {

namespace {

template <class T>
bool readNumber(sd_bus_message* message, char type, BluezValue& value) {
  T number{};
  if (sd_bus_message_read_basic(message, type, &number) <= 0) {
    return false;
  }
  value.value = static_cast<std::int64_t>(number);
  return true;
}

bool readBasic(sd_bus_message* message, std::string_view signature, BluezValue& value) {
  switch (signature[0]) {
    case 'b': {
      int flag = 0;
      if (sd_bus_message_read_basic(message, 'b', &flag) <= 0) {
        return false;
      }
      value.value = flag != 0;
      return true;
    }
    case 'y':
      return readNumber<std::uint8_t>(message, 'y', value);
    case 'n':
      return readNumber<std::int16_t>(message, 'n', value);
    case 'q':
      return readNumber<std::uint16_t>(message, 'q', value);
    case 'i':
      return readNumber<std::int32_t>(message, 'i', value);
    case 'u':
      return readNumber<std::uint32_t>(message, 'u', value);
    case 'x':
      return readNumber<std::int64_t>(message, 'x', value);
    case 't':
      return readNumber<std::uint64_t>(message, 't', value);
    case 's':
    case 'o':
    case 'g': {
      const char* text = nullptr;
      if (sd_bus_message_read_basic(message, signature[0], &text) <= 0) {
        return false;
      }
      value.value = std::string(text);
      return true;
    }
    default:
      return false;
  }
}

bool readTexts(sd_bus_message* message, char type, std::vector<std::string>& texts) {
  const char contents[] = {type, '\0'};
  if (sd_bus_message_enter_container(message, 'a', contents) <= 0) {
    return false;
  }
  const char* text = nullptr;
  int read = 0;
  while ((read = sd_bus_message_read_basic(message, type, &text)) > 0) {
    texts.emplace_back(text);
  }
  return read == 0 && sd_bus_message_exit_container(message) >= 0;
}

// A variant, by the type it holds.
bool readVariant(sd_bus_message* message, BluezValue& value) {
  char type = 0;
  const char* contents = nullptr;
  if (sd_bus_message_peek_type(message, &type, &contents) <= 0 || type != 'v' ||
      sd_bus_message_enter_container(message, 'v', contents) <= 0) {
    return false;
  }
  const std::string_view signature(contents);
  bool read = false;
  if (signature.size() == 1 &&
      std::string_view("bynqiuxtsog").find(signature[0]) != std::string_view::npos) {
    read = readBasic(message, signature, value);
  } else if (signature == "as" || signature == "ao") {
    std::vector<std::string> texts;
    read = readTexts(message, signature[1], texts);
    value.value = std::move(texts);
  } else if (signature == "ay") {
    const void* data = nullptr;
    std::size_t size = 0;
    read = sd_bus_message_read_array(message, 'y', &data, &size) >= 0;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    value.value = size == 0 ? Bytes{} : Bytes(bytes, bytes + size);
  } else {
    read = sd_bus_message_skip(message, contents) >= 0;
    value.value = std::monostate{};
  }
  return read && sd_bus_message_exit_container(message) >= 0;
}

int appendOptions(sd_bus_message* message) {
  return sd_bus_message_append(message, "a{sv}", 0);
}

int appendDiscoveryFilter(sd_bus_message* message, const BluezBus::DiscoveryFilter& filter) {
  int result = sd_bus_message_open_container(message, 'a', "{sv}");
  if (result >= 0) {
    result = sd_bus_message_append(message, "{sv}", "Transport", "s", "le");
  }
  if (result >= 0) {
    result = sd_bus_message_append(message, "{sv}", "DuplicateData", "b", 0);
  }
  if (result >= 0 && filter.uuids) {
    result = sd_bus_message_open_container(message, 'e', "sv");
    if (result >= 0) {
      result = sd_bus_message_append_basic(message, 's', "UUIDs");
    }
    if (result >= 0) {
      result = sd_bus_message_open_container(message, 'v', "as");
    }
    if (result >= 0) {
      result = sd_bus_message_open_container(message, 'a', "s");
    }
    for (const std::string& uuid : *filter.uuids) {
      if (result >= 0) {
        result = sd_bus_message_append_basic(message, 's', uuid.c_str());
      }
    }
    for (int level = 0; level < 3 && result >= 0; ++level) {
      result = sd_bus_message_close_container(message);
    }
  }
  if (result >= 0) {
    result = sd_bus_message_close_container(message);
  }
  return result;
}

int appendWrite(sd_bus_message* message, const BluezBus::WriteArguments& write) {
  int result = sd_bus_message_append_array(message, 'y', write.value.data(), write.value.size());
  if (result >= 0) {
    result = sd_bus_message_append(message, "a{sv}", 1, "type", "s", write.type.c_str());
  }
  return result;
}

}  // namespace

bool readStrings(sd_bus_message* message, std::vector<std::string>& texts) {
  return readTexts(message, 's', texts);
}

bool readProperties(sd_bus_message* message, BluezProperties& properties) {
  if (sd_bus_message_enter_container(message, 'a', "{sv}") <= 0) {
    return false;
  }
  int entered = 0;
  while ((entered = sd_bus_message_enter_container(message, 'e', "sv")) > 0) {
    const char* name = nullptr;
    BluezValue value;
    if (sd_bus_message_read_basic(message, 's', &name) <= 0 || !readVariant(message, value) ||
        sd_bus_message_exit_container(message) < 0) {
      return false;
    }
    properties[name] = std::move(value);
  }
  return entered == 0 && sd_bus_message_exit_container(message) >= 0;
}

bool readInterfaces(sd_bus_message* message, BluezInterfaces& interfaces) {
  if (sd_bus_message_enter_container(message, 'a', "{sa{sv}}") <= 0) {
    return false;
  }
  int entered = 0;
  while ((entered = sd_bus_message_enter_container(message, 'e', "sa{sv}")) > 0) {
    const char* name = nullptr;
    BluezProperties properties;
    if (sd_bus_message_read_basic(message, 's', &name) <= 0 ||
        !readProperties(message, properties) || sd_bus_message_exit_container(message) < 0) {
      return false;
    }
    interfaces[name] = std::move(properties);
  }
  return entered == 0 && sd_bus_message_exit_container(message) >= 0;
}

bool readObjects(sd_bus_message* message, BluezObjectMap& objects) {
  if (sd_bus_message_enter_container(message, 'a', "{oa{sa{sv}}}") <= 0) {
    return false;
  }
  int entered = 0;
  while ((entered = sd_bus_message_enter_container(message, 'e', "oa{sa{sv}}")) > 0) {
    const char* path = nullptr;
    BluezInterfaces interfaces;
    if (sd_bus_message_read_basic(message, 'o', &path) <= 0 ||
        !readInterfaces(message, interfaces) || sd_bus_message_exit_container(message) < 0) {
      return false;
    }
    objects[path] = std::move(interfaces);
  }
  return entered == 0 && sd_bus_message_exit_container(message) >= 0;
}

int appendArguments(sd_bus_message* message, const BluezBus::Arguments& arguments) {
  if (std::holds_alternative<BluezBus::EmptyOptions>(arguments)) {
    return appendOptions(message);
  }
  if (const auto* filter = std::get_if<BluezBus::DiscoveryFilter>(&arguments)) {
    return appendDiscoveryFilter(message, *filter);
  }
  if (const auto* write = std::get_if<BluezBus::WriteArguments>(&arguments)) {
    return appendWrite(message, *write);
  }
  return 0;
}

}  // namespace lumaro::platform::bluez_bus
