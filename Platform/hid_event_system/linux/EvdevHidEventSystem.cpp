#include "Platform/hid_event_system/linux/EvdevHidEventSystem.h"

#include <fcntl.h>
#include <linux/input.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <map>
#include <string_view>

#include "Foundation/files/Files.h"
#include "Platform/hid_devices/linux/UdevHandles.h"
#include "Platform/hid_event_system/linux/EvdevKeyCodes.h"

namespace lumaro::platform {

// Named rather than file-local: the keymaps, a member of an exported class, hold these.
namespace evdev_detail {

struct MappingEntry {
  std::uint64_t source = 0;
  std::uint64_t destination = 0;
};

}  // namespace evdev_detail

using evdev_detail::MappingEntry;

namespace {

constexpr std::string_view kSourceKey = "HIDKeyboardModifierMappingSrc";
constexpr std::string_view kDestinationKey = "HIDKeyboardModifierMappingDst";
constexpr std::string_view kEventNodePrefix = "/dev/input/event";

// The scancode of a usage on an event node of the kernel's HID input layer.
std::optional<std::uint32_t> scancodeOf(std::uint64_t usage) {
  const std::uint64_t page = usage >> 32;
  const std::uint64_t code = usage & 0xFFFFFFFFU;
  if (page > 0xFFFF || code > 0xFFFF) {
    return std::nullopt;
  }
  return static_cast<std::uint32_t>((page << 16) | code);
}

std::optional<std::uint32_t> hexAttribute(udev_device* device, const char* name) {
  const auto text = udev::attribute(device, name);
  std::uint32_t value = 0;
  if (!text || text->empty() ||
      std::from_chars(text->data(), text->data() + text->size(), value, 16).ec != std::errc()) {
    return std::nullopt;
  }
  return value;
}

// The entries of a "UserKeyMapping" value; absent unless it is an array of dictionaries that
// each name a source and a destination.
std::optional<std::vector<MappingEntry>> mappingEntries(const PropertyList& value) {
  const auto array = value.asArray();
  if (!array) {
    return std::nullopt;
  }
  std::vector<MappingEntry> entries;
  for (const PropertyList& element : *array) {
    const PropertyListDictionary* dictionary = element.dictionaryIfAny();
    if (dictionary == nullptr) {
      return std::nullopt;
    }
    const auto source = dictionary->find(kSourceKey);
    const auto destination = dictionary->find(kDestinationKey);
    if (source == dictionary->end() || destination == dictionary->end() ||
        !source->second.asUnsignedInteger() || !destination->second.asUnsignedInteger()) {
      return std::nullopt;
    }
    entries.push_back(
        {*source->second.asUnsignedInteger(), *destination->second.asUnsignedInteger()});
  }
  return entries;
}

PropertyList mappingValue(const std::vector<MappingEntry>& entries) {
  PropertyListArray array;
  for (const auto& entry : entries) {
    PropertyListDictionary dictionary;
    dictionary.emplace(kSourceKey, entry.source);
    dictionary.emplace(kDestinationKey, entry.destination);
    array.emplace_back(std::move(dictionary));
  }
  return PropertyList(std::move(array));
}

// The key code the node gives a scancode: absent when the node does not carry the scancode
// (EINVAL); an error for a node that cannot be asked.
Expected<std::optional<std::uint32_t>, int> readKeyCode(int fd, std::uint32_t scancode) {
  input_keymap_entry entry{};
  entry.len = sizeof scancode;
  std::memcpy(entry.scancode, &scancode, sizeof scancode);
  if (::ioctl(fd, EVIOCGKEYCODE_V2, &entry) < 0) {
    if (errno == EINVAL) {
      return std::optional<std::uint32_t>();
    }
    return unexpected(errno);
  }
  return std::optional<std::uint32_t>(entry.keycode);
}

bool writeKeyCode(int fd, std::uint32_t scancode, std::uint32_t keyCode) {
  input_keymap_entry entry{};
  entry.len = sizeof scancode;
  entry.keycode = keyCode;
  std::memcpy(entry.scancode, &scancode, sizeof scancode);
  return ::ioctl(fd, EVIOCSKEYCODE_V2, &entry) == 0;
}

}  // namespace

struct EvdevHidEventSystem::Keymaps {
  struct Node {
    std::vector<MappingEntry> written;
    // The key code each changed scancode had before its first change.
    std::map<std::uint32_t, std::uint32_t> originals;
  };
  std::map<std::string, Node> nodes;  // by the input device's syspath
};

namespace {

class EvdevService final : public HidServiceClient {
 public:
  EvdevService(std::shared_ptr<EvdevHidEventSystem::Keymaps> keymaps, std::string inputSyspath,
               std::string devnode, std::optional<std::uint64_t> registryID,
               PropertyListDictionary identity)
      : keymaps_(std::move(keymaps)),
        inputSyspath_(std::move(inputSyspath)),
        devnode_(std::move(devnode)),
        registryID_(registryID),
        identity_(std::move(identity)) {}

  std::optional<std::uint64_t> registryID() const override { return registryID_; }

  std::optional<PropertyList> copyProperty(std::string_view key) const override {
    FileDescriptor fd = openNode();
    if (!fd.isValid()) {
      return std::nullopt;  // the service has gone away
    }
    if (key != kHidUserKeyMappingKey) {
      const auto found = identity_.find(key);
      return found == identity_.end() ? std::nullopt : std::optional(found->second);
    }
    std::vector<MappingEntry> held;
    for (const auto& entry : node().written) {
      const auto scancode = scancodeOf(entry.source);
      const auto wanted = linuxKeyCode(entry.destination);
      const auto current = readKeyCode(fd.get(), *scancode);
      if (!current) {
        return std::nullopt;
      }
      if (!*current || **current == *wanted) {
        held.push_back(entry);
      }
    }
    return mappingValue(held);
  }

  bool setProperty(std::string_view key, const PropertyList& value) override {
    if (key != kHidUserKeyMappingKey) {
      return false;
    }
    const auto entries = mappingEntries(value);
    if (!entries) {
      return false;
    }
    for (const auto& entry : *entries) {
      if (!scancodeOf(entry.source) || !linuxKeyCode(entry.destination)) {
        return false;
      }
    }
    FileDescriptor fd = openNode();
    if (!fd.isValid()) {
      return false;
    }
    auto& state = node();
    // What this write changed, to undo it should the node refuse a later entry.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> before;
    const auto undo = [&] {
      for (auto it = before.rbegin(); it != before.rend(); ++it) {
        writeKeyCode(fd.get(), it->first, it->second);
      }
      return false;
    };
    std::map<std::uint32_t, bool> kept;
    for (const auto& entry : *entries) {
      const std::uint32_t scancode = *scancodeOf(entry.source);
      kept[scancode] = true;
      const auto current = readKeyCode(fd.get(), scancode);
      if (!current) {
        return undo();
      }
      if (!*current) {
        continue;  // the node does not carry this scancode
      }
      if (!writeKeyCode(fd.get(), scancode, *linuxKeyCode(entry.destination))) {
        return undo();
      }
      before.emplace_back(scancode, **current);
      state.originals.try_emplace(scancode, **current);
    }
    // Entries the write drops get their original key codes back.
    for (auto it = state.originals.begin(); it != state.originals.end();) {
      if (kept.contains(it->first)) {
        ++it;
        continue;
      }
      if (!writeKeyCode(fd.get(), it->first, it->second)) {
        return undo();
      }
      it = state.originals.erase(it);
    }
    state.written = *entries;
    return true;
  }

 private:
  FileDescriptor openNode() const {
    return FileDescriptor(::open(devnode_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  }
  EvdevHidEventSystem::Keymaps::Node& node() const { return keymaps_->nodes[inputSyspath_]; }

  std::shared_ptr<EvdevHidEventSystem::Keymaps> keymaps_;
  const std::string inputSyspath_;
  const std::string devnode_;
  const std::optional<std::uint64_t> registryID_;
  const PropertyListDictionary identity_;
};

class EvdevClient final : public HidEventSystemClient {
 public:
  explicit EvdevClient(std::shared_ptr<EvdevHidEventSystem::Keymaps> keymaps)
      : keymaps_(std::move(keymaps)) {}

  std::optional<std::vector<std::shared_ptr<HidServiceClient>>> copyServices() override {
    udev::Context context(udev_new());
    if (!context) {
      return std::nullopt;
    }
    std::vector<std::shared_ptr<HidServiceClient>> services;
    udev::forEachDevice(context.get(), "input", [&](udev_device* event) {
      const char* devnode = udev_device_get_devnode(event);
      if (devnode == nullptr || !std::string_view(devnode).starts_with(kEventNodePrefix) ||
          udev::property(event, "ID_INPUT_KEY") != "1") {
        return;
      }
      udev_device* input = udev_device_get_parent_with_subsystem_devtype(event, "input", nullptr);
      if (input == nullptr) {
        return;
      }
      services.push_back(std::make_shared<EvdevService>(
          keymaps_, udev_device_get_syspath(input), devnode, inputNumber(input), identity(input)));
    });
    return services;
  }

 private:
  // "input12" is input device 12.
  static std::optional<std::uint64_t> inputNumber(udev_device* input) {
    const std::string_view name = udev_device_get_sysname(input);
    constexpr std::string_view kPrefix = "input";
    std::uint64_t number = 0;
    if (!name.starts_with(kPrefix) ||
        std::from_chars(name.data() + kPrefix.size(), name.data() + name.size(), number).ptr !=
            name.data() + name.size()) {
      return std::nullopt;
    }
    return number;
  }

  static PropertyListDictionary identity(udev_device* input) {
    PropertyListDictionary properties;
    if (const auto vendor = hexAttribute(input, "id/vendor")) {
      properties.emplace(kHidVendorIdKey, std::int64_t{*vendor});
    }
    if (const auto product = hexAttribute(input, "id/product")) {
      properties.emplace(kHidProductIdKey, std::int64_t{*product});
    }
    const auto uniq = udev::attribute(input, "uniq");
    const auto phys = udev::attribute(input, "phys");
    std::optional<std::string> address;
    if (hexAttribute(input, "id/bustype") == kHidBusBluetooth && uniq) {
      address = bluetoothAddressText(*uniq);
    }
    if (const auto location = hidLocationID(address, phys)) {
      properties.emplace(kHidLocationIdKey, *location);
    }
    return properties;
  }

  std::shared_ptr<EvdevHidEventSystem::Keymaps> keymaps_;
};

}  // namespace

EvdevHidEventSystem::EvdevHidEventSystem() : keymaps_(std::make_shared<Keymaps>()) {}

Expected<std::unique_ptr<EvdevHidEventSystem>, SystemError> EvdevHidEventSystem::make() {
  udev::Context context(udev_new());
  if (!context) {
    return unexpected(posixError(errno != 0 ? errno : ENOMEM));
  }
  return std::unique_ptr<EvdevHidEventSystem>(new EvdevHidEventSystem());
}

std::shared_ptr<HidEventSystemClient> EvdevHidEventSystem::createSimpleClient() {
  return std::make_shared<EvdevClient>(keymaps_);
}

}  // namespace lumaro::platform
