// The Chromecast remote's HID monitor on the simulated HID layer and the virtual main queue:
// opening and access, devices coming and going, reports becoming control edges, the learned
// table, native-input neutralisation and learning sessions.

#include "Kestrune/chromecast_driver/K4T4THIDMonitor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "Foundation/EnumTable.h"
#include "Foundation/Log.h"
#include "Foundation/dispatch/VirtualMainQueue.h"
#include "Platform/defaults/UserDefaults.h"
#include "Platform/hid_devices/sim/SimHidDeviceLister.h"
#include "Platform/hid_manager/sim/SimHidManagerSystem.h"
#include "tests/support/GoldenFile.h"
#include "tests/support/chromecast_driver/K4T4THIDMonitorHost.h"

namespace kestrune {
namespace {

using lumaro::platform::HidDevice;
using lumaro::platform::HidDeviceProperties;
using lumaro::platform::HidListenAccess;
using lumaro::platform::PropertyList;
using lumaro::platform::PropertyListDictionary;
using Control = ChromecastRemoteControl;
using Phase = ChromecastRemoteControlPhase;
using HIDReportBytes = std::vector<std::uint8_t>;

constexpr std::uint64_t kConsumerSelectAlternative = (12ULL << 32) + 0xCD;

// Report 1 of the Jieli variant: a boot keyboard report with up to six keys.
HIDReportBytes keyboardReport(std::vector<std::uint8_t> keys) {
  HIDReportBytes report(8, 0);
  for (std::size_t index = 0; index < keys.size(); ++index) {
    report[2 + index] = keys[index];
  }
  return report;
}

// Report 2 of the Jieli variant: one consumer usage.
HIDReportBytes consumerReport(std::uint16_t usage) {
  return {static_cast<std::uint8_t>(usage & 0xFF), static_cast<std::uint8_t>(usage >> 8), 0};
}

HidDeviceProperties jieliRemote(std::string serial) {
  return test::chromecastRemoteProperties(std::move(serial), "ZhuHai JieLi", "Chromecast Remote");
}

// An edge as the tests compare it: "select began 1", "up cancelled 4 invalid_report jieli".
std::string edgeText(const ChromecastRemoteControlEvent& event, K4T4THIDLayout layout) {
  std::string text = std::string(lumaro::toRaw(event.control)) + " " +
                     std::string(lumaro::toRaw(event.phase)) + " " + std::to_string(event.sequence);
  if (event.cancellationReason) {
    text += " " + *event.cancellationReason;
  }
  return text + " " + std::string(lumaro::toRaw(layout));
}

// The monitor's log lines are kept while a test runs.
// The monitor's native input is the fixture's, which records what is asked of it.
class K4T4THIDMonitorTest : public ::testing::Test,
                            public lumaro::LogSink,
                            public ChromecastNativeInput {
 protected:
  void makeMonitor() {
    monitor = std::make_unique<K4T4THIDMonitor>(defaults, hid, queue, *this);
    subscriptions.push_back(monitor->controlEvent().connect(
        [this](const ChromecastRemoteControlEvent& event) { pendingEvent = event; }));
    subscriptions.push_back(monitor->controlEventWithLayout().connect(
        [this](const ChromecastRemoteControlEvent& event, K4T4THIDLayout layout) {
          // Every edge reaches both signals, the layout one right after the other.
          EXPECT_EQ(pendingEvent, event);
          pendingEvent.reset();
          edges.push_back(edgeText(event, layout));
        }));
    subscriptions.push_back(
        monitor->presenceChanged().connect([this](bool present) { presence.push_back(present); }));
    subscriptions.push_back(monitor->unmappedInputSeen().connect([this] { ++unmapped; }));
    subscriptions.push_back(
        monitor->learningChanged().connect([this](const std::optional<std::string>& control) {
          learningChanges.push_back(control.value_or("none"));
        }));
  }

  bool prepareNativeInput(const std::vector<std::uint64_t>& sources) override {
    prepared.push_back(sources);
    return prepareAnswer;
  }
  void restoreNativeInput() override { ++restores; }

  void startMonitor() {
    makeMonitor();
    monitor->start();
    queue.runDue();
  }

  std::shared_ptr<HidDevice> attach(std::string serial = "ABC") {
    auto device = hid.attachRemote(jieliRemote(std::move(serial)));
    queue.runDue();
    return device;
  }

  void send(const std::shared_ptr<HidDevice>& device, std::uint32_t reportID,
            HIDReportBytes report) {
    hid.simulateReport(device, reportID, std::move(report), 0);
    queue.runDue();
  }

  std::vector<std::string> linesStartingWith(std::string_view prefix) const {
    std::vector<std::string> found;
    for (const auto& line : lines) {
      if (line.starts_with(prefix)) {
        found.push_back(line);
      }
    }
    return found;
  }

  test::K4T4THIDMonitorHost host;
  lumaro::VirtualMainQueue& queue = host.queue;
  lumaro::platform::SimHidManagerSystem& hid = host.hid;
  lumaro::platform::UserDefaults& defaults = host.defaults;
  bool prepareAnswer = true;
  std::vector<std::vector<std::uint64_t>> prepared;
  int restores = 0;
  std::optional<ChromecastRemoteControlEvent> pendingEvent;
  std::vector<std::string> edges;
  std::vector<bool> presence;
  int unmapped = 0;
  std::vector<std::string> learningChanges;
  std::vector<std::string> lines;
  std::unique_ptr<K4T4THIDMonitor> monitor;
  std::vector<lumaro::Subscription> subscriptions;

 private:
  void write(std::string line) override { lines.push_back(std::move(line)); }

  lumaro::ScopedLogSink logSink_{*this};
};

TEST(K4T4THIDMonitorTables, LogTokensHashUnicodeScalars) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", "1"},
      {"a", "100000001d2"},
      {"serial:ABC", "a0c02c96d49e2243"},
      // Two scalars of two and four UTF-8 bytes: scalars are hashed, not bytes.
      {"physical:\u00e9\U0001F600", "e46fad0d28fac837"},
  };
  for (const auto& [identifier, token] : cases) {
    EXPECT_EQ(K4T4THIDMonitor::logToken(identifier), token) << identifier;
  }
}

TEST(K4T4THIDMonitorTables, UsagesMapOnTheConsumerAndKeyboardPagesOnly) {
  const std::tuple<std::uint32_t, std::uint32_t, std::optional<Control>> cases[] = {
      {12, 0x30, Control::power},  {12, 0x19E, Control::power},     {12, 0x41, Control::select},
      {12, 0x189, Control::input}, {12, 0xEA, Control::volumeDown}, {7, 0x28, Control::select},
      {7, 0x4A, Control::home},    {12, 0xCD, std::nullopt},        {12, 0x221, std::nullopt},
      {12, 0x79, std::nullopt},    {9, 0x01, std::nullopt},         {7, 0x41, std::nullopt},
      {12, 0x28, std::nullopt},    {8, 0x42, std::nullopt},
  };
  for (const auto& [page, usage, control] : cases) {
    EXPECT_EQ(K4T4THIDMonitor::control(page, usage), control) << page << ":" << usage;
  }
  // Every control can be pressed through the fixed table.
  for (const Control control : lumaro::allCases<Control>()) {
    bool reachable = false;
    for (std::uint32_t usage = 0; usage < 0x300 && !reachable; ++usage) {
      reachable = K4T4THIDMonitor::control(12, usage) == control;
    }
    EXPECT_TRUE(reachable) << lumaro::toRaw(control);
  }
}

TEST(K4T4THIDMonitorTables, NativeSourcesAreSortedDistinctAndGolden) {
  const auto sources = K4T4THIDMonitor::nativeSources({});
  EXPECT_TRUE(std::ranges::is_sorted(sources));
  EXPECT_EQ(std::ranges::adjacent_find(sources), sources.end());
  std::ostringstream text;
  for (const auto source : sources) {
    text << (source >> 32) << ":0x" << std::hex << std::uppercase << (source & 0xFFFFFFFF)
         << std::dec << "\n";
  }
  lumaro::test::expectMatchesGoldenFile(
      "tests/Kestrune/chromecast_driver/K4T4TNativeSources.golden", text.str());
}

TEST(K4T4THIDMonitorTables, LearnedKeysOnKnownPagesAddNativeSources) {
  const auto base = K4T4THIDMonitor::nativeSources({});
  const auto learned = K4T4THIDMonitor::nativeSources({{"12:205", "select"},
                                                       {"9:3", "home"},
                                                       {"12:65", "up"},
                                                       {"13:5", "back"},
                                                       {"12:0", "back"},
                                                       {"12:65535", "back"},
                                                       {"7:1:2", "back"},
                                                       {"12:", "back"},
                                                       {"+12:7", "back"},
                                                       {"x:1", "back"}});
  std::vector<std::uint64_t> expected = base;
  expected.push_back(kConsumerSelectAlternative);
  expected.push_back((9ULL << 32) + 3);
  std::ranges::sort(expected);
  EXPECT_EQ(learned, expected);
}

TEST(K4T4THIDMonitorTables, StoredLearnedTablesLoadOnlyWhenWellFormed) {
  const std::string key24(24, '1');
  // 24 user-perceived characters of three bytes each.
  std::string wideKey24;
  for (int index = 0; index < 24; ++index) {
    wideKey24 += "\u00e9";
  }
  PropertyListDictionary thirtyTwo;
  PropertyListDictionary thirtyThree;
  for (int index = 0; index < 33; ++index) {
    const std::string key = "12:" + std::to_string(1000 + index);
    if (index < 32) {
      thirtyTwo.emplace(key, "home");
    }
    thirtyThree.emplace(key, "home");
  }
  struct Case {
    const char* name;
    std::optional<PropertyList> stored;
    K4T4THIDMonitor::LearnedTable expected;
  };
  const Case cases[] = {
      {"absent", std::nullopt, {}},
      {"not a dictionary", PropertyList(std::string("12:205=select")), {}},
      {"valid entries",
       PropertyListDictionary{{"12:205", "select"}, {"7:4", "volume_up"}},
       {{"12:205", "select"}, {"7:4", "volume_up"}}},
      {"a value that is no raw value",
       PropertyListDictionary{{"12:205", "ok"}, {"12:206", "volumeUp"}, {"7:4", "home"}},
       {{"7:4", "home"}}},
      {"a value that is no string anywhere",
       PropertyListDictionary{{"12:205", "select"}, {"7:4", PropertyList(std::int64_t{4})}},
       {}},
      {"keys of 24 and 25 characters",
       PropertyListDictionary{{key24, "home"}, {key24 + "1", "back"}, {wideKey24, "up"}},
       {{key24, "home"}, {wideKey24, "up"}}},
      {"32 entries", thirtyTwo,
       [&] {
         K4T4THIDMonitor::LearnedTable table;
         for (const auto& entry : thirtyTwo) {
           table.emplace(entry.first, "home");
         }
         return table;
       }()},
      {"33 entries", thirtyThree, {}},
      {"33 entries of which one is dropped",
       [&] {
         auto stored = thirtyThree;
         stored["12:1000"] = "menu";
         return PropertyList(stored);
       }(),
       [&] {
         K4T4THIDMonitor::LearnedTable table;
         for (const auto& entry : thirtyThree) {
           if (entry.first != "12:1000") {
             table.emplace(entry.first, "home");
           }
         }
         return table;
       }()},
  };
  for (const auto& row : cases) {
    EXPECT_EQ(K4T4THIDMonitor::loadLearned(row.stored), row.expected) << row.name;
  }
}

TEST_F(K4T4THIDMonitorTest, TooManyStoredEntriesLoadEmptyWithoutRewritingThem) {
  PropertyListDictionary stored;
  for (int index = 0; index < 33; ++index) {
    stored.emplace("12:" + std::to_string(1000 + index), "home");
  }
  defaults.set(K4T4THIDMonitor::kLearnedDefaultsKey, stored);
  startMonitor();
  EXPECT_TRUE(monitor->learned().empty());
  monitor.reset();
  EXPECT_EQ(defaults.object(K4T4THIDMonitor::kLearnedDefaultsKey), PropertyList(stored));
}

TEST_F(K4T4THIDMonitorTest, OpensSharedOnTheMainQueueAndLogsTheAccess) {
  hid.setListenAccess(HidListenAccess::unknown);
  startMonitor();
  const auto remote = attach();
  EXPECT_TRUE(monitor->running());
  EXPECT_TRUE(monitor->opened());
  EXPECT_EQ(hid.openManagerCount(), 1U);
  // Observed through the manager only: the device is never opened, let alone seized.
  EXPECT_EQ(hid.openMode(remote), std::nullopt);
  EXPECT_EQ(
      linesStartingWith("K4T4T HID phase=opened"),
      std::vector<std::string>{"K4T4T HID phase=opened result=0 mode=observe input_monitoring=2"});

  monitor->start();
  EXPECT_EQ(linesStartingWith("K4T4T HID phase=opened").size(), 1U);
  monitor->stop();
  EXPECT_EQ(hid.openManagerCount(), 0U);
}

TEST_F(K4T4THIDMonitorTest, AFailedOpenNeutralisesNothingUntilAccessIsGranted) {
  hid.setListenAccess(false);
  hid.failNextManagerOpen(lumaro::platform::kHidNotPermitted);
  startMonitor();
  monitor->setMappingEnabled(true);
  attach();
  EXPECT_FALSE(monitor->opened());
  EXPECT_FALSE(monitor->isPresent());
  EXPECT_EQ(monitor->access(), HidListenAccess::denied);
  EXPECT_EQ(lines, std::vector<std::string>{"K4T4T HID phase=opened result=-536870174 "
                                            "mode=observe input_monitoring=1"});

  // Still denied: nothing to reopen.
  monitor->refreshAccess();
  queue.runDue();
  EXPECT_EQ(lines.size(), 1U);
  EXPECT_TRUE(prepared.empty());

  hid.setListenAccess(true);
  monitor->refreshAccess();
  queue.runDue();
  EXPECT_TRUE(monitor->opened());
  EXPECT_EQ(monitor->access(), HidListenAccess::granted);
  EXPECT_EQ(linesStartingWith("K4T4T HID phase=opened").back(),
            "K4T4T HID phase=opened result=0 mode=observe input_monitoring=0");
  EXPECT_TRUE(monitor->isPresent());
  EXPECT_EQ(prepared.size(), 1U);
  EXPECT_TRUE(monitor->isNativeMappingPrepared());
}

TEST_F(K4T4THIDMonitorTest, AnOpenMonitorReopensOnlyWhenAccessChanges) {
  startMonitor();
  monitor->refreshAccess();
  EXPECT_EQ(linesStartingWith("K4T4T HID phase=opened").size(), 1U);
  hid.setListenAccess(HidListenAccess::unknown);
  monitor->refreshAccess();
  EXPECT_EQ(linesStartingWith("K4T4T HID phase=opened").back(),
            "K4T4T HID phase=opened result=0 mode=observe input_monitoring=2");
  monitor->stop();
  hid.setListenAccess(HidListenAccess::denied);
  monitor->refreshAccess();
  EXPECT_EQ(linesStartingWith("K4T4T HID phase=opened").size(), 2U);
}

TEST_F(K4T4THIDMonitorTest, DevicesComeAndGoWithPresenceAndTokens) {
  startMonitor();
  const auto first = attach("ABC");
  const auto second = attach("DEF");
  const std::string secondToken = K4T4THIDMonitor::logToken("serial:DEF");
  EXPECT_EQ(presence, std::vector<bool>{true});
  EXPECT_EQ(linesStartingWith("K4T4T HID DEVICE"),
            std::vector<std::string>{
                "K4T4T HID DEVICE phase=connected device=a0c02c96d49e2243 layout=jieli"});

  hid.removeRemote(second);
  queue.runDue();
  EXPECT_TRUE(monitor->isPresent());
  hid.removeRemote(first);
  queue.runDue();
  EXPECT_FALSE(monitor->isPresent());
  EXPECT_EQ(presence, (std::vector<bool>{true, false}));
  EXPECT_EQ(
      linesStartingWith("K4T4T HID DEVICE phase=removed"),
      (std::vector<std::string>{
          "K4T4T HID DEVICE phase=removed device=" + secondToken + " layout=jieli remaining=1",
          "K4T4T HID DEVICE phase=removed device=a0c02c96d49e2243 layout=jieli remaining=0"}));
  for (const auto& line : lines) {
    EXPECT_EQ(line.find("ABC"), std::string::npos) << line;
  }
}

TEST(K4T4THIDMonitorTables, DeviceIdentifiersPreferStableProperties) {
  auto device = [](std::map<std::string, lumaro::platform::HidPropertyValue, std::less<>> props) {
    HidDeviceProperties properties;
    properties.properties = std::move(props);
    return properties;
  };
  lumaro::platform::SimHidDeviceLister otherLister;
  lumaro::platform::SimHidManagerSystem system(otherLister);
  const auto physical = system.attachRemote(
      device({{"PhysicalDeviceUniqueID", std::string("P1")}, {"SerialNumber", std::string("S1")}}));
  const auto serial = system.attachRemote(device({{"PhysicalDeviceUniqueID", std::string()},
                                                  {"SerialNumber", std::string("S1")},
                                                  {"LocationID", std::int64_t{7}}}));
  const auto location = system.attachRemote(
      device({{"SerialNumber", std::string()}, {"LocationID", std::int64_t{-1}}}));
  const auto handle = system.attachRemote(device({{"SerialNumber", std::int64_t{5}}}));
  EXPECT_EQ(K4T4THIDMonitor::deviceID(*physical), "physical:P1");
  EXPECT_EQ(K4T4THIDMonitor::deviceID(*serial), "serial:S1");
  EXPECT_EQ(K4T4THIDMonitor::deviceID(*location), "location:18446744073709551615");
  EXPECT_EQ(K4T4THIDMonitor::deviceID(*handle), "handle:" + std::to_string(handle->identity()));
}

TEST_F(K4T4THIDMonitorTest, AControlHeldInTwoPlacesBeginsOnceAndEndsWhenBothRelease) {
  struct Case {
    const char* name;
    bool twoDevices;
  };
  for (const Case row : {Case{"reports 1 and 2 of one device", false}, Case{"two devices", true}}) {
    SCOPED_TRACE(row.name);
    edges.clear();
    startMonitor();
    const auto first = attach("ABC");
    const auto second = row.twoDevices ? attach("DEF") : first;
    send(first, 1, keyboardReport({0x28}));
    send(second, 2, consumerReport(0x41));
    EXPECT_EQ(edges, std::vector<std::string>{"select began 1 jieli"});
    send(first, 1, keyboardReport({}));
    EXPECT_EQ(monitor->pressed(), K4T4THIDMonitor::ControlSet{Control::select});
    send(second, 2, consumerReport(0));
    EXPECT_EQ(edges, (std::vector<std::string>{"select began 1 jieli", "select ended 2 jieli"}));
    EXPECT_TRUE(monitor->pressed().empty());
    monitor.reset();
    for (const auto& device : {first, second}) {
      hid.removeRemote(device);
    }
  }
}

TEST_F(K4T4THIDMonitorTest, OneReconciliationSendsEndsThenBeginsInTextOrder) {
  startMonitor();
  const auto remote = attach();
  // up, down, home, back.
  send(remote, 1, keyboardReport({0x52, 0x51, 0x4A, 0x29}));
  // left, right, select, home.
  send(remote, 1, keyboardReport({0x50, 0x4F, 0x28, 0x4A}));
  EXPECT_EQ(edges,
            (std::vector<std::string>{
                "back began 1 jieli", "down began 2 jieli", "home began 3 jieli",
                "up began 4 jieli", "back ended 5 jieli", "down ended 6 jieli", "up ended 7 jieli",
                "left began 8 jieli", "right began 9 jieli", "select began 10 jieli"}));
  EXPECT_EQ(linesStartingWith("K4T4T HID CONTROL").front(),
            "K4T4T HID CONTROL phase=began control=back");
  EXPECT_EQ(linesStartingWith("K4T4T HID CONTROL").size(), 7U);

  // Closing cancels what is held, in the same order, with no layout.
  edges.clear();
  monitor->stop();
  EXPECT_EQ(edges, (std::vector<std::string>{"home cancelled 11 monitor_closed automatic",
                                             "left cancelled 12 monitor_closed automatic",
                                             "right cancelled 13 monitor_closed automatic",
                                             "select cancelled 14 monitor_closed automatic"}));
  EXPECT_EQ(presence, (std::vector<bool>{true, false}));
}

TEST_F(K4T4THIDMonitorTest, ARejectedReportCancelsWhatTheDeviceHeldAndLogsOnce) {
  startMonitor();
  const auto remote = attach();
  send(remote, 2, consumerReport(0x41));
  // No layout knows a 64-byte report 1.
  send(remote, 1, HIDReportBytes(64, 0));
  send(remote, 1, HIDReportBytes(64, 0));
  EXPECT_EQ(edges, (std::vector<std::string>{"select began 1 jieli",
                                             "select cancelled 2 invalid_report jieli"}));
  EXPECT_EQ(linesStartingWith("K4T4T HID REPORT phase=rejected"),
            std::vector<std::string>{"K4T4T HID REPORT phase=rejected reason=invalid_layout "
                                     "device=a0c02c96d49e2243 layout=jieli report_id=1 bytes=64"});

  // The device was reset, so the same held usage begins again.
  send(remote, 2, consumerReport(0x41));
  EXPECT_EQ(edges.back(), "select began 3 jieli");
  edges.clear();
  monitor->stop();
  EXPECT_EQ(edges, std::vector<std::string>{"select cancelled 4 monitor_closed automatic"});
  EXPECT_EQ(linesStartingWith("K4T4T HID REPORT phase=completed"),
            std::vector<std::string>{"K4T4T HID REPORT phase=completed invalid_reports=2"});
  EXPECT_EQ(presence, (std::vector<bool>{true, false}));
}

TEST_F(K4T4THIDMonitorTest, ReportsOfOtherIDsRegisterTheDeviceButSendAndCountNothing) {
  startMonitor();
  // The match fails, so only the reports register the device.
  const auto remote = hid.attachRemote(jieliRemote("ABC"));
  hid.scriptMatchResult(remote, lumaro::platform::kHidGeneralError);
  hid.simulateReport(remote, 3, {0x41, 0x00, 0x00}, 0);
  hid.simulateReport(remote, 0, {0x07, 0x00}, 0);
  queue.runDue();
  EXPECT_TRUE(monitor->isPresent());
  EXPECT_EQ(presence, std::vector<bool>{true});
  EXPECT_TRUE(edges.empty());
  EXPECT_EQ(linesStartingWith("K4T4T HID REPORT"),
            (std::vector<std::string>{
                "K4T4T HID REPORT phase=first_received device=a0c02c96d49e2243 layout=jieli "
                "report_id=3 bytes=3",
                "K4T4T HID REPORT phase=first_received device=a0c02c96d49e2243 layout=jieli "
                "report_id=0 bytes=2"}));
  monitor->stop();
  EXPECT_TRUE(linesStartingWith("K4T4T HID REPORT phase=completed").empty());
}

TEST_F(K4T4THIDMonitorTest, OverlongReportsAreIgnoredAndOnlySixteenIDsAreRecorded) {
  startMonitor();
  const auto remote = attach();
  send(remote, 1, HIDReportBytes(65, 0));
  EXPECT_TRUE(linesStartingWith("K4T4T HID REPORT").empty());
  for (std::uint32_t reportID = 3; reportID <= 19; ++reportID) {
    send(remote, reportID, {0x00});
  }
  const auto received = linesStartingWith("K4T4T HID REPORT phase=first_received");
  ASSERT_EQ(received.size(), 16U);
  EXPECT_TRUE(received.back().ends_with("report_id=18 bytes=1"));
}

TEST_F(K4T4THIDMonitorTest, LearnedUsagesMapAheadOfTheFixedTable) {
  defaults.set(K4T4THIDMonitor::kLearnedDefaultsKey,
               PropertyListDictionary{{"12:205", "select"}, {"12:66", "home"}, {"12:67", "ok"}});
  startMonitor();
  EXPECT_EQ(monitor->learned(),
            (K4T4THIDMonitor::LearnedTable{{"12:205", "select"}, {"12:66", "home"}}));
  const auto remote = attach();
  send(remote, 2, consumerReport(0xCD));
  send(remote, 2, consumerReport(0x42));
  send(remote, 2, consumerReport(0x43));
  send(remote, 2, consumerReport(0));
  EXPECT_EQ(edges, (std::vector<std::string>{"select began 1 jieli", "select ended 2 jieli",
                                             "home began 3 jieli", "home ended 4 jieli",
                                             "down began 5 jieli", "down ended 6 jieli"}));
  EXPECT_EQ(unmapped, 0);
}

TEST_F(K4T4THIDMonitorTest, AnUnmappedUsageIsReportedOncePerDevice) {
  startMonitor();
  const auto first = attach("ABC");
  const auto second = attach("DEF");
  send(first, 2, consumerReport(0xCD));
  send(first, 2, consumerReport(0));
  send(first, 2, consumerReport(0x221));
  send(second, 2, consumerReport(0x79));
  EXPECT_EQ(unmapped, 2);
  EXPECT_EQ(linesStartingWith("K4T4T HID REPORT phase=decoded").size(), 2U);
  EXPECT_TRUE(edges.empty());
}

TEST_F(K4T4THIDMonitorTest, NativeInputIsNeutralisedOnlyWhileMappingAndPresent) {
  startMonitor();
  const auto remote = attach();
  send(remote, 2, consumerReport(0x41));
  EXPECT_TRUE(prepared.empty());
  EXPECT_EQ(restores, 0);

  // The coordinator's route: store the switch, then re-evaluate.
  monitor->setEnabled(true);
  EXPECT_TRUE(monitor->enabled());
  EXPECT_TRUE(prepared.empty());
  monitor->updateNativeInput();
  ASSERT_EQ(prepared.size(), 1U);
  EXPECT_EQ(prepared.front(), K4T4THIDMonitor::nativeSources({}));
  EXPECT_TRUE(monitor->isNativeMappingPrepared());
  // Prepared again on every report: the owner's preparation is idempotent.
  send(remote, 2, consumerReport(0));
  send(remote, 1, keyboardReport({}));
  EXPECT_EQ(prepared.size(), 3U);

  monitor->setMappingEnabled(false);
  EXPECT_EQ(restores, 1);
  EXPECT_FALSE(monitor->isNativeMappingPrepared());
  send(remote, 2, consumerReport(0));
  EXPECT_EQ(prepared.size(), 3U);
  EXPECT_EQ(restores, 1);

  // An owner that cannot neutralise leaves nothing prepared, so nothing to restore on removal.
  prepareAnswer = false;
  monitor->setMappingEnabled(true);
  EXPECT_FALSE(monitor->isNativeMappingPrepared());
  hid.removeRemote(remote);
  queue.runDue();
  EXPECT_EQ(restores, 1);
}

TEST_F(K4T4THIDMonitorTest, ALearningSessionBindsTheNextCompletePress) {
  defaults.set(K4T4THIDMonitor::kLearnedDefaultsKey,
               PropertyListDictionary{{"12:100", "select"}, {"12:101", "home"}});
  startMonitor();
  const auto remote = attach();
  EXPECT_TRUE(monitor->beginLearning(Control::select));
  EXPECT_EQ(monitor->learning(), Control::select);
  EXPECT_EQ(learningChanges, std::vector<std::string>{"select"});
  // Learning neutralises native input although mapping is off.
  EXPECT_EQ(prepared.size(), 1U);

  send(remote, 1, keyboardReport({0xE1}));
  send(remote, 2, consumerReport(0xCD));
  send(remote, 2, consumerReport(0));
  EXPECT_EQ(monitor->learning(), Control::select);
  send(remote, 1, keyboardReport({}));
  EXPECT_TRUE(edges.empty());
  EXPECT_EQ(monitor->learning(), std::nullopt);
  EXPECT_EQ(learningChanges, (std::vector<std::string>{"select", "none"}));
  EXPECT_EQ(linesStartingWith("K4T4T HID learning=completed"),
            std::vector<std::string>{"K4T4T HID learning=completed control=select"});
  const K4T4THIDMonitor::LearnedTable learned{{"12:101", "home"}, {"12:205", "select"}};
  EXPECT_EQ(monitor->learned(), learned);
  EXPECT_EQ(defaults.object(K4T4THIDMonitor::kLearnedDefaultsKey),
            PropertyList(PropertyListDictionary{{"12:101", "home"}, {"12:205", "select"}}));
  EXPECT_EQ(restores, 1);
  EXPECT_FALSE(queue.nextDeadline().has_value());

  // The learned usage presses select from now on, is among the native sources, and a new
  // monitor loads it.
  send(remote, 2, consumerReport(0xCD));
  EXPECT_EQ(edges, std::vector<std::string>{"select began 1 jieli"});
  monitor->setMappingEnabled(true);
  EXPECT_TRUE(std::ranges::binary_search(prepared.back(), kConsumerSelectAlternative));
  EXPECT_EQ(K4T4THIDMonitor(defaults, hid, queue, *this).learned(), learned);
}

TEST_F(K4T4THIDMonitorTest, NothingBeginsWhileLearningAlsoWhenADeviceGoesAway) {
  startMonitor();
  const auto first = attach("ABC");
  const auto second = attach("DEF");
  send(first, 2, consumerReport(0x42));
  monitor->beginLearning(Control::home);
  send(second, 2, consumerReport(0x41));
  // The removal reconciles: up, held before learning, ends; select, pressed since, stays quiet.
  hid.removeRemote(first);
  queue.runDue();
  send(second, 1, HIDReportBytes(64, 0));
  EXPECT_EQ(edges,
            (std::vector<std::string>{"up began 1 jieli", "up cancelled 2 device_removed jieli"}));
  EXPECT_EQ(monitor->learning(), Control::home);
}

TEST_F(K4T4THIDMonitorTest, ALearningSessionTimesOutOrNeedsNeutralisedInput) {
  makeMonitor();
  EXPECT_FALSE(monitor->beginLearning(Control::home));
  EXPECT_TRUE(learningChanges.empty());
  monitor->start();
  const auto remote = attach();

  prepareAnswer = false;
  EXPECT_TRUE(monitor->beginLearning(Control::home));
  // Native input still reaches the system, so the press is not taken.
  send(remote, 2, consumerReport(0xCD));
  send(remote, 2, consumerReport(0));
  EXPECT_EQ(monitor->learning(), Control::home);

  queue.advance(K4T4THIDMonitor::kLearningTimeout - std::chrono::milliseconds(1));
  EXPECT_EQ(monitor->learning(), Control::home);
  queue.advance(std::chrono::milliseconds(1));
  EXPECT_EQ(monitor->learning(), std::nullopt);
  EXPECT_EQ(learningChanges, (std::vector<std::string>{"home", "none"}));
  EXPECT_TRUE(monitor->learned().empty());
  EXPECT_FALSE(defaults.object(K4T4THIDMonitor::kLearnedDefaultsKey).has_value());
  EXPECT_EQ(linesStartingWith("K4T4T HID learning=timed_out"),
            std::vector<std::string>{"K4T4T HID learning=timed_out control=home"});
  EXPECT_TRUE(edges.empty());
}

TEST_F(K4T4THIDMonitorTest, DestroyingARunningMonitorStopsIt) {
  startMonitor();
  const auto remote = attach();
  monitor->setMappingEnabled(true);
  monitor->beginLearning(Control::back);
  send(remote, 2, consumerReport(0x42));
  monitor->beginLearning(Control::back);
  learningChanges.clear();
  // Queued behind the destruction; the manager must not deliver it.
  hid.simulateReport(remote, 2, consumerReport(0), 0);
  const int restoresBefore = restores;
  monitor.reset();
  EXPECT_EQ(presence, (std::vector<bool>{true, false}));
  EXPECT_EQ(learningChanges, std::vector<std::string>{"none"});
  EXPECT_GT(restores, restoresBefore);
  EXPECT_EQ(hid.openManagerCount(), 0U);
  queue.advance(K4T4THIDMonitor::kLearningTimeout);
  hid.removeRemote(remote);
  queue.runDue();
  EXPECT_EQ(presence, (std::vector<bool>{true, false}));
}

}  // namespace
}  // namespace kestrune
