#include "Kestrune/chromecast_driver/K4T4THIDMonitor.h"

#include <algorithm>
#include <utility>

#include "Foundation/EnumTable.h"
#include "Foundation/Log.h"
#include "Foundation/dispatch/MainQueue.h"
#include "Platform/defaults/UserDefaults.h"
#include "Platform/hid_manager/HidRunLoop.h"

namespace kestrune {

using lumaro::platform::HidDevice;
using lumaro::platform::HidManager;
using lumaro::platform::HidOpenMode;
using lumaro::platform::HidReportType;
using lumaro::platform::HidRunLoop;
using lumaro::platform::kHidSuccess;

namespace {

// Rejections of one device are counted up to this.
constexpr std::int64_t kMaximumInvalidReports = 1'000'000;
// Report IDs recorded per device: the first receipt of each is logged.
constexpr std::size_t kMaximumObservedReportIDs = 16;

std::string layoutText(K4T4THIDLayout layout) {
  return std::string(lumaro::toRaw(layout));
}

std::string controlText(ChromecastRemoteControl control) {
  return std::string(lumaro::toRaw(control));
}

K4T4THIDLayout deviceLayout(const HidDevice& device) {
  const auto& properties = device.properties();
  const auto product = properties.text("Product");
  const auto manufacturer = properties.text("Manufacturer");
  return identifyK4T4THIDLayout(
      product ? std::optional<std::string_view>(*product) : std::nullopt,
      manufacturer ? std::optional<std::string_view>(*manufacturer) : std::nullopt);
}

}  // namespace

K4T4THIDMonitor::K4T4THIDMonitor(lumaro::platform::UserDefaults& defaults,
                                 lumaro::platform::HidManagerSystem& hid,
                                 lumaro::MainQueue& mainQueue, ChromecastNativeInput& nativeInput)
    : defaults_(defaults),
      hid_(hid),
      mainQueue_(mainQueue),
      nativeInput_(nativeInput),
      access_(hid.listenAccess()),
      learned_(loadLearned(defaults.object(kLearnedDefaultsKey))),
      nativeSources_(nativeSources(learned_)) {}

K4T4THIDMonitor::~K4T4THIDMonitor() {
  if (running_ || manager_) {
    stop();
  }
}

void K4T4THIDMonitor::start() {
  if (running_) {
    return;
  }
  running_ = true;
  open();
}

void K4T4THIDMonitor::stop() {
  running_ = false;
  learningTimeout_.cancel();
  learning_.reset();
  learningChanged_.emit(std::nullopt);
  learningUsages_.clear();
  close();
}

void K4T4THIDMonitor::setMappingEnabled(bool enabled) {
  if (enabled == enabled_) {
    return;
  }
  enabled_ = enabled;
  if (running_) {
    updateNativeInput();
  }
}

void K4T4THIDMonitor::refreshAccess() {
  const auto access = hid_.listenAccess();
  if (!running_) {
    return;
  }
  const bool granted = access == lumaro::platform::HidListenAccess::granted;
  if (access != access_ || (!opened_ && granted)) {
    access_ = access;
    close();
    open();
  }
}

bool K4T4THIDMonitor::beginLearning(ChromecastRemoteControl control) {
  if (!running_) {
    return false;
  }
  learning_ = control;
  learningUsages_.clear();
  learningTimeout_.replace(mainQueue_.postAfter(kLearningTimeout, [this, control] {
    log("K4T4T HID learning=timed_out control=" + controlText(control));
    endLearning();
  }));
  log("K4T4T HID learning=started control=" + controlText(control));
  learningChanged_.emit(controlText(control));
  updateNativeInput();
  return true;
}

void K4T4THIDMonitor::updateNativeInput() {
  if (opened_ && present_ && (enabled_ || learning_)) {
    nativeMappingPrepared_ = nativeInput_.prepareNativeInput(nativeSources_);
    return;
  }
  if (std::exchange(nativeMappingPrepared_, false)) {
    nativeInput_.restoreNativeInput();
  }
}

void K4T4THIDMonitor::open() {
  access_ = hid_.listenAccess();
  manager_ = hid_.createManager();
  manager_->registerInputReportCallback(&K4T4THIDMonitor::reportReceived, this);
  manager_->registerDeviceMatchingCallback(&K4T4THIDMonitor::deviceMatched, this);
  manager_->registerDeviceRemovalCallback(&K4T4THIDMonitor::deviceRemoved, this);
  lumaro::platform::HidDeviceProperties matching;
  matching.properties.emplace("VendorID", kVendorID);
  matching.properties.emplace("ProductID", kProductID);
  manager_->setDeviceMatching(std::move(matching));
  manager_->schedule(HidRunLoop::onMainQueue(mainQueue_));
  const std::int32_t result = manager_->open(HidOpenMode::shared);
  opened_ = result == kHidSuccess;
  updateNativeInput();
  log("K4T4T HID phase=opened result=" + std::to_string(result) +
      " mode=observe input_monitoring=" + std::to_string(static_cast<std::uint32_t>(access_)));
}

void K4T4THIDMonitor::close() {
  cancelPressed("monitor_closed");
  if (manager_) {
    manager_->unschedule(HidRunLoop::onMainQueue(mainQueue_));
    manager_->close();
    manager_.reset();
  }
  opened_ = false;
  nativeMappingPrepared_ = false;
  nativeInput_.restoreNativeInput();
  devices_.removeAll();
  const bool wasPresent = std::exchange(present_, false);
  updateNativeInput();
  if (wasPresent) {
    presenceChanged_.emit(false);
  }
  observedReportIDs_.clear();
  reportedUnmapped_.clear();
  if (!invalidReports_.empty()) {
    std::int64_t total = 0;
    for (const auto& entry : invalidReports_) {
      total += entry.second;
    }
    log("K4T4T HID REPORT phase=completed invalid_reports=" + std::to_string(total));
  }
  invalidReports_.clear();
}

void K4T4THIDMonitor::deviceMatched(void* context, std::int32_t result, HidManager*,
                                    const std::shared_ptr<HidDevice>& device) {
  if (result != kHidSuccess || !device) {
    return;
  }
  auto& monitor = *static_cast<K4T4THIDMonitor*>(context);
  monitor.add(deviceID(*device), deviceLayout(*device));
}

void K4T4THIDMonitor::deviceRemoved(void* context, std::int32_t, HidManager*,
                                    const std::shared_ptr<HidDevice>& device) {
  if (device) {
    static_cast<K4T4THIDMonitor*>(context)->remove(*device);
  }
}

void K4T4THIDMonitor::reportReceived(void* context, std::int32_t result,
                                     const std::shared_ptr<HidDevice>& sender, HidReportType,
                                     std::uint32_t reportID, const std::uint8_t* report,
                                     std::ptrdiff_t reportLength, std::uint64_t) {
  if (result != kHidSuccess || !sender || !report || reportLength <= 0 ||
      static_cast<std::size_t>(reportLength) > kMaximumReportBytes) {
    return;
  }
  // The layer's buffer is valid only for the call.
  const std::vector<std::uint8_t> bytes(report, report + reportLength);
  static_cast<K4T4THIDMonitor*>(context)->receive(reportID, bytes, *sender);
}

void K4T4THIDMonitor::add(const std::string& id, K4T4THIDLayout layout) {
  const bool wasEmpty = devices_.empty();
  devices_.connect(id, layout);
  if (wasEmpty) {
    log("K4T4T HID DEVICE phase=connected device=" + logToken(id) +
        " layout=" + layoutText(layout));
  }
  const bool wasPresent = std::exchange(present_, true);
  updateNativeInput();
  if (!wasPresent) {
    presenceChanged_.emit(true);
  }
}

void K4T4THIDMonitor::remove(const HidDevice& device) {
  const std::string id = deviceID(device);
  const K4T4THIDLayout layout = devices_.layout(id).value_or(K4T4THIDLayout::automatic);
  devices_.remove(id);
  observedReportIDs_.erase(id);
  reportedUnmapped_.erase(id);
  learningUsages_.erase(id);
  reconcileControls("device_removed", layout, std::nullopt);
  log("K4T4T HID DEVICE phase=removed device=" + logToken(id) + " layout=" + layoutText(layout) +
      " remaining=" + std::to_string(devices_.size()));
  const bool present = !devices_.empty();
  const bool changed = present != std::exchange(present_, present);
  updateNativeInput();
  if (changed) {
    presenceChanged_.emit(present);
  }
}

void K4T4THIDMonitor::receive(std::uint32_t reportID, std::span<const std::uint8_t> data,
                              const HidDevice& device) {
  if (!running_) {
    return;
  }
  const std::string id = deviceID(device);
  const K4T4THIDLayout layout = deviceLayout(device);
  add(id, layout);
  // A subscriber may have stopped the monitor.
  if (!running_) {
    return;
  }
  auto& observed = observedReportIDs_[id];
  if (observed.size() < kMaximumObservedReportIDs && observed.insert(reportID).second) {
    log("K4T4T HID REPORT phase=first_received device=" + logToken(id) +
        " layout=" + layoutText(layout) + " report_id=" + std::to_string(reportID) +
        " bytes=" + std::to_string(data.size()));
  }
  const auto effectiveID =
      K4T4THIDReport::effectiveReportID(devices_.layout(id).value_or(layout), reportID, data);
  if (effectiveID != 1 && effectiveID != 2) {
    return;
  }
  devices_.connect(id, layout);
  const auto snapshot = devices_.consume(id, reportID, data);
  if (!snapshot) {
    auto& rejected = invalidReports_[id];
    rejected = std::min(rejected + 1, kMaximumInvalidReports);
    if (rejected == 1) {
      log("K4T4T HID REPORT phase=rejected reason=invalid_layout device=" + logToken(id) +
          " layout=" + layoutText(layout) + " report_id=" + std::to_string(reportID) +
          " bytes=" + std::to_string(data.size()));
    }
    devices_.reset(id);
    reconcileControls("invalid_report", layout, std::nullopt);
    return;
  }
  if (learning_) {
    learn(id, *snapshot);
    return;
  }
  reconcileControls(std::nullopt, layout, id);
}

void K4T4THIDMonitor::learn(const std::string& id, const K4T4THIDReportState::Snapshot& snapshot) {
  if (!nativeMappingPrepared_) {
    return;
  }
  auto& usages = learningUsages_[id];
  usages.insert(snapshot.newlyPressed.begin(), snapshot.newlyPressed.end());
  if (!snapshot.pressed.empty()) {
    return;
  }
  const auto candidate = K4T4THIDReport::learningCandidate(usages);
  if (!candidate) {
    return;
  }
  const std::string control = controlText(*learning_);
  std::erase_if(learned_, [&](const auto& entry) { return entry.second == control; });
  learned_[candidate->text()] = control;
  nativeSources_ = nativeSources(learned_);
  lumaro::platform::PropertyListDictionary stored;
  for (const auto& [key, value] : learned_) {
    stored.emplace(key, value);
  }
  defaults_.set(kLearnedDefaultsKey, std::move(stored));
  log("K4T4T HID learning=completed control=" + control);
  endLearning();
}

void K4T4THIDMonitor::endLearning() {
  learning_.reset();
  learningTimeout_.cancel();
  learningUsages_.clear();
  learningChanged_.emit(std::nullopt);
  updateNativeInput();
}

std::optional<ChromecastRemoteControl> K4T4THIDMonitor::mappedControl(
    const K4T4THIDUsage& usage) const {
  if (const auto learned = learned_.find(usage.text()); learned != learned_.end()) {
    if (auto control = lumaro::fromRaw<ChromecastRemoteControl>(learned->second)) {
      return control;
    }
  }
  return control(usage.page, usage.usage);
}

void K4T4THIDMonitor::reconcileControls(const std::optional<std::string>& reason,
                                        K4T4THIDLayout layout,
                                        const std::optional<std::string>& reportingDeviceID) {
  ControlSet mapped;
  for (const auto& usage : devices_.aggregatePressed()) {
    if (auto control = mappedControl(usage)) {
      mapped.insert(*control);
      continue;
    }
    if (reportingDeviceID && reportedUnmapped_.insert(*reportingDeviceID).second) {
      log("K4T4T HID REPORT phase=decoded result=unmapped_control");
      unmappedInputSeen_.emit();
    }
  }
  if (learning_) {
    // What is pressed while learning is learned, not performed: a removal or a rejected report
    // still ends what was held before, but begins nothing.
    std::erase_if(mapped,
                  [this](ChromecastRemoteControl control) { return !pressed_.contains(control); });
  }
  const ControlSet previous = std::exchange(pressed_, mapped);
  const auto phase =
      reason ? ChromecastRemoteControlPhase::cancelled : ChromecastRemoteControlPhase::ended;
  for (const auto control : previous) {
    if (!mapped.contains(control)) {
      send(control, phase, reason, layout);
    }
  }
  for (const auto control : mapped) {
    if (!previous.contains(control)) {
      log("K4T4T HID CONTROL phase=began control=" + controlText(control));
      send(control, ChromecastRemoteControlPhase::began, std::nullopt, layout);
    }
  }
}

void K4T4THIDMonitor::cancelPressed(const std::string& reason) {
  const ControlSet previous = std::exchange(pressed_, {});
  for (const auto control : previous) {
    send(control, ChromecastRemoteControlPhase::cancelled, reason, K4T4THIDLayout::automatic);
  }
  devices_.removeAll();
}

void K4T4THIDMonitor::send(ChromecastRemoteControl control, ChromecastRemoteControlPhase phase,
                           const std::optional<std::string>& reason, K4T4THIDLayout layout) {
  const ChromecastRemoteControlEvent event{control, phase, ++sequence_, reason};
  controlEvent_.emit(event);
  controlEventWithLayout_.emit(event, layout);
}

void K4T4THIDMonitor::log(std::string line) const {
  lumaro::writeLog(std::move(line));
}

}  // namespace kestrune
