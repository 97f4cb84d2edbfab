#include "tests/support/umockdev/HidTestbed.h"

#include <fcntl.h>
#include <linux/input.h>
#include <umockdev.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string_view>
#include <utility>

namespace lumaro::test {

namespace {

// The remote's report layouts: report 1 holds three 16-bit keyboard usages, report 3 one 16-bit
// consumer usage.
constexpr const char* kXiaomiReportDescriptor =
    "05010906A10185010507150026FF0219002AFF02751095038100C0"
    "050C0901A1018503150026FF0319002AFF03751095018100C0";

std::string hex2(unsigned value) {
  static constexpr char kDigits[] = "0123456789abcdef";
  return {kDigits[(value >> 4) & 0xF], kDigits[value & 0xF]};
}

// The keys the remote's nodes map by default, as the kernel's HID input layer maps them.
std::map<std::uint32_t, std::uint32_t> keyboardKeymap() {
  return {{keyboardScancode(0x28), KEY_ENTER},      {keyboardScancode(0x35), KEY_GRAVE},
          {keyboardScancode(0x3E), KEY_F5},         {keyboardScancode(0x4A), KEY_HOME},
          {keyboardScancode(0x4F), KEY_RIGHT},      {keyboardScancode(0x50), KEY_LEFT},
          {keyboardScancode(0x51), KEY_DOWN},       {keyboardScancode(0x52), KEY_UP},
          {keyboardScancode(0x65), KEY_COMPOSE},    {keyboardScancode(0x66), KEY_POWER},
          {keyboardScancode(0x6F), KEY_F20},        {keyboardScancode(0x80), KEY_VOLUMEUP},
          {keyboardScancode(0x81), KEY_VOLUMEDOWN}, {keyboardScancode(0xF1), KEY_BACK}};
}

std::map<std::uint32_t, std::uint32_t> consumerKeymap() {
  return {{consumerScancode(0xE9), KEY_VOLUMEUP},
          {consumerScancode(0xEA), KEY_VOLUMEDOWN},
          {consumerScancode(0x223), KEY_HOMEPAGE},
          {consumerScancode(0x224), KEY_BACK}};
}

bool connected(UMockdevIoctlClient* client) {
  return umockdev_ioctl_client_get_connected(client);
}

}  // namespace

std::string umockdevUnavailableReason() {
  const char* preload = std::getenv("LD_PRELOAD");
  if (preload == nullptr ||
      std::string_view(preload).find("libumockdev-preload") == std::string_view::npos) {
    return "not under umockdev-wrapper (its preload redirects /sys and /dev to a testbed): "
           "run the test through CTest, or as `umockdev-wrapper <program>` with "
           "ASAN_OPTIONS=verify_asan_link_order=0";
  }
  return {};
}

bool underCI() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && *ci != '\0';
}

struct HidTestbed::State {
  struct Node {
    std::string devnode;
    bool hidraw = false;
    std::deque<std::vector<std::uint8_t>> reports;
    std::set<UMockdevIoctlClient*> clients;
    std::string pty;  // the pty the node stands for
    bool vanished = false;
    int master = -1;       // the pty's side that rings
    int drain = -1;        // a descriptor of our own on the pty, to take the ring back
    bool ringing = false;  // one byte waits on the pty
    UMockdevIoctlClient* grabber = nullptr;
    bool heldElsewhere = false;
    std::set<std::uint16_t> keysDown;
    std::map<std::uint32_t, std::uint32_t> keymap;
    State* state = nullptr;
  };

  std::mutex mutex;
  UMockdevTestbed* testbed = nullptr;
  std::vector<UMockdevIoctlBase*> handlers;
  std::map<std::string, std::unique_ptr<Node>> nodes;
  bool uhidAdded = false;

  // With `mutex`: drops the clients that closed their descriptors (each held by a reference
  // of ours while it is in `clients`).
  static void prune(Node& node) {
    for (auto it = node.clients.begin(); it != node.clients.end();) {
      UMockdevIoctlClient* client = *it;
      if (connected(client)) {
        ++it;
        continue;
      }
      if (node.grabber == client) {
        node.grabber = nullptr;  // the grab ends with the descriptor that held it
      }
      it = node.clients.erase(it);
      g_object_unref(client);
    }
  }

  // With `mutex`: the pty holds a byte exactly while reports wait (or the node vanished).
  static void ring(Node& node) {
    const bool wanted = !node.reports.empty() || node.vanished;
    if (wanted && !node.ringing) {
      [[maybe_unused]] const auto written = ::write(node.master, "r", 1);
      node.ringing = true;
    } else if (!wanted && node.ringing) {
      char byte = 0;
      [[maybe_unused]] const auto taken = ::read(node.drain, &byte, 1);
      node.ringing = false;
    }
  }

  static void clientConnected(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer data) {
    auto& node = *static_cast<Node*>(data);
    std::lock_guard lock(node.state->mutex);
    prune(node);
    if (node.clients.insert(client).second) {
      g_object_ref(client);
    }
  }

  // With `mutex`: descriptors of the process open on the node's pty now, ours aside. Told by
  // the process's descriptor table, since umockdev learns of an open only later.
  static int descriptorsOpen(const Node& node) {
    int open = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
      char target[256] = {};
      const ssize_t length = ::readlink(entry.path().c_str(), target, sizeof target - 1);
      if (length > 0 && node.pty == target &&
          entry.path().filename() != std::to_string(node.drain)) {
        ++open;
      }
    }
    return open;
  }

  // With `mutex`: reports waiting for a node that nobody has open are lost, as on the kernel's.
  static void forgetUnread(Node& node) {
    if (descriptorsOpen(node) == 0) {
      node.reports.clear();
      ring(node);
    }
  }

  static gboolean handleRead(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer data) {
    auto& node = *static_cast<Node*>(data);
    std::lock_guard lock(node.state->mutex);
    prune(node);
    if (node.vanished) {
      umockdev_ioctl_client_complete(client, -1, ENODEV);
      return TRUE;
    }
    if (node.reports.empty()) {
      ring(node);
      umockdev_ioctl_client_complete(client, -1, EAGAIN);
      return TRUE;
    }
    std::vector<std::uint8_t> report = std::move(node.reports.front());
    node.reports.pop_front();
    ring(node);
    UMockdevIoctlData* buffer = umockdev_ioctl_client_get_arg(client);
    // The kernel hands over at most what the read asks for; the rest of the report is lost.
    const auto length = static_cast<gint>(
        std::min<std::size_t>(report.size(), static_cast<std::size_t>(buffer->data_len)));
    if (length > 0) {
      umockdev_ioctl_data_update(buffer, 0, report.data(), length);
    }
    umockdev_ioctl_client_complete(client, length, 0);
    return TRUE;
  }

  static gboolean handleIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer data) {
    auto& node = *static_cast<Node*>(data);
    std::lock_guard lock(node.state->mutex);
    prune(node);
    const gulong request = umockdev_ioctl_client_get_request(client);
    UMockdevIoctlData* argument = umockdev_ioctl_client_get_arg(client);
    if (request == EVIOCGRAB) {
      const auto value = *reinterpret_cast<const gulong*>(argument->data);
      if (value == 0) {
        const bool held = node.grabber == client;
        node.grabber = held ? nullptr : node.grabber;
        umockdev_ioctl_client_complete(client, held ? 0 : -1, held ? 0 : EINVAL);
      } else if (node.heldElsewhere || (node.grabber != nullptr && node.grabber != client)) {
        umockdev_ioctl_client_complete(client, -1, EBUSY);
      } else {
        node.grabber = client;
        umockdev_ioctl_client_complete(client, 0, 0);
      }
      return TRUE;
    }
    const bool keyState =
        _IOC_TYPE(request) == 'E' && _IOC_NR(request) == 0x18 && _IOC_DIR(request) == _IOC_READ;
    const bool keymapEntry = request == EVIOCGKEYCODE_V2 || request == EVIOCSKEYCODE_V2;
    if (!keyState && !keymapEntry) {
      return FALSE;
    }
    const std::size_t size = keyState ? _IOC_SIZE(request) : sizeof(input_keymap_entry);
    GError* error = nullptr;
    UMockdevIoctlData* memory = umockdev_ioctl_data_resolve(argument, 0, size, &error);
    if (memory == nullptr) {
      g_clear_error(&error);
      umockdev_ioctl_client_complete(client, -1, EFAULT);
      return TRUE;
    }
    if (keyState) {
      std::memset(memory->data, 0, size);
      for (const std::uint16_t key : node.keysDown) {
        if (key / 8U < size) {
          memory->data[key / 8U] |= static_cast<std::uint8_t>(1U << (key % 8U));
        }
      }
      umockdev_ioctl_client_complete(client, static_cast<glong>(size), 0);
    } else {
      input_keymap_entry entry{};
      std::memcpy(&entry, memory->data, sizeof entry);
      std::uint32_t scancode = 0;
      std::memcpy(&scancode, entry.scancode, sizeof scancode);
      const auto found = node.keymap.find(scancode);
      if ((entry.flags & INPUT_KEYMAP_BY_INDEX) != 0 || entry.len != sizeof scancode ||
          found == node.keymap.end()) {
        umockdev_ioctl_client_complete(client, -1, EINVAL);
      } else {
        if (request == EVIOCSKEYCODE_V2) {
          found->second = entry.keycode;
        } else {
          entry.keycode = found->second;
          std::memcpy(memory->data, &entry, sizeof entry);
        }
        umockdev_ioctl_client_complete(client, 0, 0);
      }
    }
    g_object_unref(memory);
    return TRUE;
  }
};

HidTestbed::HidTestbed() : state_(std::make_shared<State>()) {
  state_->testbed = umockdev_testbed_new();
}

HidTestbed::~HidTestbed() {
  for (auto& [devnode, node] : state_->nodes) {
    GError* error = nullptr;
    umockdev_testbed_detach_ioctl(state_->testbed, devnode.c_str(), &error);
    g_clear_error(&error);
    if (node->drain >= 0) {
      ::close(node->drain);
    }
    for (UMockdevIoctlClient* client : node->clients) {
      g_object_unref(client);
    }
  }
  for (UMockdevIoctlBase* handler : state_->handlers) {
    g_object_unref(handler);
  }
  g_object_unref(state_->testbed);
}

RemoteNodes HidTestbed::addXiaomiRemote(int index, bool announce) {
  const auto n = static_cast<unsigned>(index);
  RemoteNodes remote;
  remote.hidSyspath = "/sys/devices/virtual/misc/uhid/0005:2717:32B8.000" + std::to_string(n + 1);
  remote.hidrawSyspath = remote.hidSyspath + "/hidraw/hidraw" + std::to_string(n);
  remote.hidraw = "/dev/hidraw" + std::to_string(n);
  remote.keyboardInputNumber = 12 + 2 * n;
  remote.consumerInputNumber = 13 + 2 * n;
  remote.keyboardInputSyspath =
      remote.hidSyspath + "/input/input" + std::to_string(remote.keyboardInputNumber);
  remote.consumerInputSyspath =
      remote.hidSyspath + "/input/input" + std::to_string(remote.consumerInputNumber);
  remote.keyboardEvent = "/dev/input/event" + std::to_string(5 + 2 * n);
  remote.consumerEvent = "/dev/input/event" + std::to_string(6 + 2 * n);
  remote.address = "a4:c1:38:00:b0:" + hex2(3 + n);
  const std::string hid = remote.hidSyspath.substr(4);  // the record's paths start at /devices
  const auto inputDevice = [&](const std::string& syspath, const std::string& name,
                               const std::string& eventNode, unsigned minor, bool keyboard) {
    const std::string event = eventNode.substr(5);  // "input/eventN"
    return "P: " + syspath.substr(4) + "\nE: SUBSYSTEM=input\nE: PRODUCT=5/2717/32b8/1\n" +
           "E: NAME=\"" + name + "\"\nA: name=" + name + "\nA: phys=00:1a:7d:da:71:13\n" +
           "A: uniq=" + remote.address + "\nA: id/bustype=0005\nA: id/vendor=2717\n" +
           "A: id/product=32b8\n\nP: " + syspath.substr(4) + "/" + event.substr(6) +
           "\nN: " + event + "\nE: DEVNAME=" + eventNode + "\nE: SUBSYSTEM=input\nE: ID_INPUT=1\n" +
           "E: ID_INPUT_KEY=1\n" + (keyboard ? "E: ID_INPUT_KEYBOARD=1\n" : "") +
           "A: dev=13:" + std::to_string(minor) + "\n\n";
  };
  // The uhid device is the parent of every remote that BlueZ makes.
  const std::string parent = std::exchange(state_->uhidAdded, true)
                                 ? ""
                                 : "P: /devices/virtual/misc/uhid\nE: SUBSYSTEM=misc\n\n";
  const std::string record = parent + "P: " + hid +
                             "\nE: DRIVER=hid-generic\nE: HID_ID=0005:00002717:000032B8\n"
                             "E: HID_NAME=Xiaomi RC\nE: HID_PHYS=00:1a:7d:da:71:13\nE: HID_UNIQ=" +
                             remote.address +
                             "\nE: MODALIAS=hid:b0005g0001v00002717p000032B8\nE: SUBSYSTEM=hid\n"
                             "H: report_descriptor=" +
                             kXiaomiReportDescriptor +
                             "\n\n"
                             "P: " +
                             remote.hidrawSyspath.substr(4) + "\nN: hidraw" + std::to_string(n) +
                             "\nE: DEVNAME=" + remote.hidraw +
                             "\nE: SUBSYSTEM=hidraw\nA: dev=243:" + std::to_string(n) + "\n\n" +
                             inputDevice(remote.keyboardInputSyspath, "Xiaomi RC Keyboard",
                                         remote.keyboardEvent, 69 + 2 * n, true) +
                             inputDevice(remote.consumerInputSyspath, "Xiaomi RC Consumer Control",
                                         remote.consumerEvent, 70 + 2 * n, false);
  const bool added = addFromRecord(record);
  EXPECT_TRUE(added) << record;
  attachHandlers(remote);
  if (announce) {
    umockdev_testbed_uevent(state_->testbed, remote.hidrawSyspath.c_str(), "add");
    announceEventNodes(remote);
  }
  return remote;
}

void HidTestbed::announceEventNodes(const RemoteNodes& remote) {
  for (const auto& input : {remote.keyboardInputSyspath, remote.consumerInputSyspath}) {
    const std::string event =
        (input == remote.keyboardInputSyspath ? remote.keyboardEvent : remote.consumerEvent)
            .substr(11);  // "eventN"
    umockdev_testbed_uevent(state_->testbed, (input + "/" + event).c_str(), "add");
  }
}

void HidTestbed::removeRemote(const RemoteNodes& remote) {
  umockdev_testbed_uevent(state_->testbed, remote.hidrawSyspath.c_str(), "remove");
  for (const auto& devnode : {remote.hidraw, remote.keyboardEvent, remote.consumerEvent}) {
    GError* error = nullptr;
    umockdev_testbed_detach_ioctl(state_->testbed, devnode.c_str(), &error);
    g_clear_error(&error);
  }
  umockdev_testbed_remove_device(state_->testbed, remote.hidSyspath.c_str());
}

bool HidTestbed::addFromRecord(const std::string& record) {
  GError* error = nullptr;
  const bool added = umockdev_testbed_add_from_string(state_->testbed, record.c_str(), &error);
  g_clear_error(&error);
  return added;
}

void HidTestbed::attachHandlers(const RemoteNodes& remote) {
  attachHandler(remote.hidraw, true, {});
  attachHandler(remote.keyboardEvent, false, keyboardKeymap());
  attachHandler(remote.consumerEvent, false, consumerKeymap());
}

void HidTestbed::attachHandler(const std::string& devnode, bool hidraw,
                               std::map<std::uint32_t, std::uint32_t> keymap) {
  gchar* root = umockdev_testbed_get_root_dir(state_->testbed);
  const std::string link = std::string(root) + devnode;
  g_free(root);
  auto node = std::make_unique<State::Node>();
  node->devnode = devnode;
  node->state = state_.get();
  node->hidraw = hidraw;
  node->keymap = std::move(keymap);
  node->master = umockdev_testbed_get_dev_fd(state_->testbed, devnode.c_str());
  char target[256] = {};
  const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
  EXPECT_GT(length, 0) << link;
  node->pty = target;
  if (hidraw) {
    // Our own descriptor on the pty takes back the byte that rings.
    node->drain = ::open(target, O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    EXPECT_GE(node->drain, 0) << target;
  }
  UMockdevIoctlBase* handler = umockdev_ioctl_base_new();
  g_signal_connect(handler, "client-connected", G_CALLBACK(&State::clientConnected), node.get());
  g_signal_connect(handler, "handle-ioctl", G_CALLBACK(&State::handleIoctl), node.get());
  if (hidraw) {
    g_signal_connect(handler, "handle-read", G_CALLBACK(&State::handleRead), node.get());
  }
  GError* error = nullptr;
  const bool attached =
      umockdev_testbed_attach_ioctl(state_->testbed, devnode.c_str(), handler, &error);
  EXPECT_TRUE(attached) << devnode << ": " << (error ? error->message : "");
  g_clear_error(&error);
  std::lock_guard lock(state_->mutex);
  state_->handlers.push_back(handler);
  state_->nodes[devnode] = std::move(node);
}

std::string HidTestbed::addEventNode(const RemoteNodes& remote, std::uint64_t inputNumber) {
  const std::string input = remote.hidSyspath + "/input/input" + std::to_string(inputNumber);
  const std::string event = "event" + std::to_string(inputNumber + 50);
  const std::string devnode = "/dev/input/" + event;
  const bool added = addFromRecord(
      "P: " + input.substr(4) + "\nE: SUBSYSTEM=input\nA: id/bustype=0005\n\nP: " +
      input.substr(4) + "/" + event + "\nN: input/" + event + "\nE: DEVNAME=" + devnode +
      "\nE: SUBSYSTEM=input\nE: ID_INPUT_KEY=1\nA: dev=13:" + std::to_string(inputNumber + 114) +
      "\n");
  EXPECT_TRUE(added);
  attachHandler(devnode, false, keyboardKeymap());
  umockdev_testbed_uevent(state_->testbed, (input + "/" + event).c_str(), "add");
  return devnode;
}

void HidTestbed::sendReport(const std::string& hidraw, std::vector<std::uint8_t> report) {
  std::lock_guard lock(state_->mutex);
  auto& node = *state_->nodes.at(hidraw);
  State::forgetUnread(node);
  if (State::descriptorsOpen(node) > 0) {
    node.reports.push_back(std::move(report));
  }
  State::ring(node);
}

std::size_t HidTestbed::waitingReports(const std::string& hidraw) const {
  std::lock_guard lock(state_->mutex);
  auto& node = *state_->nodes.at(hidraw);
  State::forgetUnread(node);
  return node.reports.size();
}

void HidTestbed::vanish(const std::string& hidraw) {
  std::lock_guard lock(state_->mutex);
  auto& node = *state_->nodes.at(hidraw);
  node.vanished = true;
  State::ring(node);
}

int HidTestbed::openCount(const std::string& devnode) const {
  std::lock_guard lock(state_->mutex);
  return State::descriptorsOpen(*state_->nodes.at(devnode));
}

void HidTestbed::holdGrabElsewhere(const std::string& eventNode, bool held) {
  std::lock_guard lock(state_->mutex);
  state_->nodes.at(eventNode)->heldElsewhere = held;
}

bool HidTestbed::grabbed(const std::string& eventNode) const {
  std::lock_guard lock(state_->mutex);
  auto& node = *state_->nodes.at(eventNode);
  State::prune(node);
  return node.grabber != nullptr;
}

void HidTestbed::setKeyDown(const std::string& eventNode, std::uint16_t keyCode, bool down) {
  std::lock_guard lock(state_->mutex);
  auto& keys = state_->nodes.at(eventNode)->keysDown;
  if (down) {
    keys.insert(keyCode);
  } else {
    keys.erase(keyCode);
  }
}

std::optional<std::uint32_t> HidTestbed::keyCode(const std::string& eventNode,
                                                 std::uint32_t scancode) const {
  std::lock_guard lock(state_->mutex);
  const auto& keymap = state_->nodes.at(eventNode)->keymap;
  const auto found = keymap.find(scancode);
  return found == keymap.end() ? std::nullopt : std::optional(found->second);
}

}  // namespace lumaro::test
