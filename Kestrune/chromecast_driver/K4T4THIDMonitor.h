#pragma once

// Watches the Chromecast voice remote's HID interfaces and turns their input reports into control
// edges. It observes without seizing, so the system still gets the remote's native key events;
// silencing them is asked of the coordinator's `ChromecastNativeInput` with the HID usages the
// remote can send. Learned usages, persisted in the user defaults, map ahead of the fixed table.
// Owned by the remote's Bluetooth bridge; main queue only: the HID manager is scheduled on the
// main queue and every signal is raised there, synchronously from the call that causes it.

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Signal.h"
#include "Foundation/Time.h"
#include "Foundation/dispatch/WorkItem.h"
#include "Kestrune/chromecast/ChromecastFeatureIntegration.h"
#include "Kestrune/chromecast/ChromecastRemoteControl.h"
#include "Kestrune/chromecast_driver/K4T4THIDReport.h"
#include "Kestrune/chromecast_driver/K4T4THIDReportState.h"
#include "Platform/defaults/PropertyList.h"
#include "Platform/hid_manager/HidManager.h"

namespace lumaro {
class MainQueue;
}  // namespace lumaro

namespace lumaro::platform {
class UserDefaults;
}  // namespace lumaro::platform

namespace kestrune {

class K4T4THIDMonitor final : public ChromecastHIDMonitor {
 public:
  // Controls ordered by their raw values as text (back, down, home, ... youtube): the order in
  // which the edges of one reconciliation are sent.
  struct RawValueOrder {
    bool operator()(ChromecastRemoteControl a, ChromecastRemoteControl b) const;
  };
  using ControlSet = std::set<ChromecastRemoteControl, RawValueOrder>;
  // "page:usage" in decimal → the raw value of a control.
  using LearnedTable = std::map<std::string, std::string, std::less<>>;

  static constexpr std::string_view kLearnedDefaultsKey = "k4t4t.hid.learned.v1";
  static constexpr std::int64_t kVendorID = 0x18D1;
  static constexpr std::int64_t kProductID = 0x9450;
  // Longer reports are no report of the remote and are ignored.
  static constexpr std::size_t kMaximumReportBytes = 64;
  // A learning session that sees no complete press in this time ends without learning.
  static constexpr lumaro::Duration kLearningTimeout = std::chrono::seconds(10);

  // All outlive the monitor. Reads the learned table from `defaults`.
  K4T4THIDMonitor(lumaro::platform::UserDefaults& defaults, lumaro::platform::HidManagerSystem& hid,
                  lumaro::MainQueue& mainQueue, ChromecastNativeInput& nativeInput);
  K4T4THIDMonitor(const K4T4THIDMonitor&) = delete;
  K4T4THIDMonitor& operator=(const K4T4THIDMonitor&) = delete;
  // Stops a running monitor, so the manager calls nothing afterwards: its last edges, presence
  // and learning change are raised and native input is given back.
  ~K4T4THIDMonitor() override;

  // Opens the HID manager; nothing while running.
  void start();
  // Ends a learning session and closes: held controls are cancelled, native input restored.
  void stop();
  // Whether native input is neutralised while the remote is present.
  void setMappingEnabled(bool enabled);
  // Reads the listen access again; while running, reopens when it changed, or when the last
  // open failed and access is now granted.
  void refreshAccess();
  // Learns the usage of the next complete press for `control`: native input is neutralised
  // meanwhile and no control edge is sent; the session ends after kLearningTimeout without
  // learning. A session under way is replaced. False, and nothing begins, while not running.
  bool beginLearning(ChromecastRemoteControl control);

  bool enabled() const override { return enabled_; }
  // Stores the switch only; the coordinator re-evaluates with updateNativeInput().
  void setEnabled(bool enabled) override { enabled_ = enabled; }
  bool running() const override { return running_; }
  // Neutralises native input while open, present, and mapping or learning; restores it else.
  void updateNativeInput() override;

  bool opened() const { return opened_; }
  bool isNativeMappingPrepared() const { return nativeMappingPrepared_; }
  bool isPresent() const { return present_; }
  lumaro::platform::HidListenAccess access() const { return access_; }
  const ControlSet& pressed() const { return pressed_; }
  std::optional<ChromecastRemoteControl> learning() const { return learning_; }
  const LearnedTable& learned() const { return learned_; }

  // The one table from consumer-page and keyboard-page usages to the remote's controls.
  static std::optional<ChromecastRemoteControl> control(std::uint32_t page, std::uint32_t usage);
  // What stands for a device identifier in the log: a 64-bit multiply-and-XOR hash of its
  // Unicode scalars, starting at 1, in lower-case hexadecimal.
  static std::string logToken(std::string_view identifier);
  // "physical:", "serial:" or "location:" and that property, else "handle:" and the device's
  // identity.
  static std::string deviceID(const lumaro::platform::HidDevice& device);
  // The stored learned table: a dictionary of strings (anything else: empty), keeping entries
  // whose key has at most 24 characters and whose value is a control's raw value; more than 32
  // such entries: empty.
  static LearnedTable loadLearned(const std::optional<lumaro::platform::PropertyList>& stored);
  // The sorted, distinct key-mapping sources (page × 2^32 + usage) of the native keys the remote
  // can send, with the usages of `learned`.
  static std::vector<std::uint64_t> nativeSources(const LearnedTable& learned);

  lumaro::Signal<ChromecastRemoteControlEvent>& controlEvent() { return controlEvent_; }
  // Right after controlEvent, with the layout of the device the edge comes from.
  lumaro::Signal<ChromecastRemoteControlEvent, K4T4THIDLayout>& controlEventWithLayout() {
    return controlEventWithLayout_;
  }
  lumaro::Signal<bool>& presenceChanged() { return presenceChanged_; }
  // A device first sends a usage that maps to no control.
  lumaro::Signal<>& unmappedInputSeen() { return unmappedInputSeen_; }
  // The raw value of the control a session learns; none when the session ends.
  lumaro::Signal<std::optional<std::string>>& learningChanged() { return learningChanged_; }

 private:
  static void deviceMatched(void* context, std::int32_t result,
                            lumaro::platform::HidManager* sender,
                            const std::shared_ptr<lumaro::platform::HidDevice>& device);
  static void deviceRemoved(void* context, std::int32_t result,
                            lumaro::platform::HidManager* sender,
                            const std::shared_ptr<lumaro::platform::HidDevice>& device);
  static void reportReceived(void* context, std::int32_t result,
                             const std::shared_ptr<lumaro::platform::HidDevice>& sender,
                             lumaro::platform::HidReportType type, std::uint32_t reportID,
                             const std::uint8_t* report, std::ptrdiff_t reportLength,
                             std::uint64_t timeStamp);

  void open();
  void close();
  void add(const std::string& id, K4T4THIDLayout layout);
  void remove(const lumaro::platform::HidDevice& device);
  void receive(std::uint32_t reportID, std::span<const std::uint8_t> data,
               const lumaro::platform::HidDevice& device);
  void learn(const std::string& id, const K4T4THIDReportState::Snapshot& snapshot);
  void endLearning();
  void reconcileControls(const std::optional<std::string>& reason, K4T4THIDLayout layout,
                         const std::optional<std::string>& reportingDeviceID);
  void cancelPressed(const std::string& reason);
  void send(ChromecastRemoteControl control, ChromecastRemoteControlPhase phase,
            const std::optional<std::string>& reason, K4T4THIDLayout layout);
  std::optional<ChromecastRemoteControl> mappedControl(const K4T4THIDUsage& usage) const;
  void log(std::string line) const;

  lumaro::platform::UserDefaults& defaults_;
  lumaro::platform::HidManagerSystem& hid_;
  lumaro::MainQueue& mainQueue_;
  ChromecastNativeInput& nativeInput_;
  lumaro::Signal<ChromecastRemoteControlEvent> controlEvent_;
  lumaro::Signal<ChromecastRemoteControlEvent, K4T4THIDLayout> controlEventWithLayout_;
  lumaro::Signal<bool> presenceChanged_;
  lumaro::Signal<> unmappedInputSeen_;
  lumaro::Signal<std::optional<std::string>> learningChanged_;
  std::unique_ptr<lumaro::platform::HidManager> manager_;
  bool enabled_ = false;
  bool running_ = false;
  bool opened_ = false;
  bool nativeMappingPrepared_ = false;
  bool present_ = false;
  ControlSet pressed_;
  std::int64_t sequence_ = 0;
  K4T4THIDDeviceCollection devices_;
  std::map<std::string, std::int64_t> invalidReports_;
  std::map<std::string, std::set<std::uint32_t>> observedReportIDs_;
  std::set<std::string> reportedUnmapped_;
  lumaro::platform::HidListenAccess access_;
  std::optional<ChromecastRemoteControl> learning_;
  std::map<std::string, K4T4THIDUsageSet> learningUsages_;
  lumaro::TimerSlot learningTimeout_;
  LearnedTable learned_;
  // nativeSources(learned_), kept with the table: the owner is asked on every report.
  std::vector<std::uint64_t> nativeSources_;
};

}  // namespace kestrune
