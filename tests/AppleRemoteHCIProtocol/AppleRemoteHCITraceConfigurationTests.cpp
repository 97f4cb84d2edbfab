// The live-button trace preferences and their undo, over small preference files; and Python's
// plistlib reading what the transform writes.

#include "AppleRemoteHCIProtocol/AppleRemoteHCITraceConfiguration.h"

#include <gtest/gtest.h>

#include <string>

#include "Platform/defaults/PropertyList.h"
#include "Platform/defaults/PropertyListXml.h"
#include "tests/support/FileHelpers.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/ToolOutput.h"

namespace lumaro::hci {
namespace {

using platform::PropertyList;
using platform::PropertyListArray;
using platform::PropertyListDictionary;
using Configuration = AppleRemoteHCITraceConfiguration;
using Error = AppleRemoteHCIConfigurationError;

Bytes binaryOf(PropertyListDictionary dictionary) {
  return platform::propertyListBinary(PropertyList(std::move(dictionary)));
}

PropertyListDictionary dictionaryOf(const Bytes& bytes) {
  auto parsed = platform::parsePropertyList(bytes);
  EXPECT_TRUE(parsed && parsed->isDictionary());
  return parsed && parsed->isDictionary() ? *parsed->dictionaryIfAny() : PropertyListDictionary{};
}

PropertyListDictionary liveTraces() {
  return {{"StackDebugEnabled", true}, {"HCILiveTraces", true}, {"HCIFileTraces", false},
          {"RawAudioTrace", false},    {"HIDTrace", true},      {"HCISkipAuth", false}};
}

// A user's own debug preferences: a trace value with a key the live trace does not know, and
// another setting of the daemon's.
PropertyListDictionary userPreferences() {
  return {
      {"HCITraces",
       PropertyListDictionary{{"HIDTrace", true}, {"HCILiveTraces", false}, {"VendorTrace", true}}},
      {"DefaultLogLevel", 5}};
}

Bytes installedOver(const std::optional<Bytes>& original) {
  auto installed = Configuration::liveButtonPreferencesData(original);
  EXPECT_TRUE(installed.has_value());
  return installed.value_or(Bytes{});
}

TEST(AppleRemoteHCITraceConfigurationTest, WithoutAFileInstallsOnlyTheLiveTrace) {
  Bytes installed = installedOver(std::nullopt);
  EXPECT_EQ(std::string(installed.begin(), installed.begin() + 8), "bplist00");
  EXPECT_EQ(dictionaryOf(installed), (PropertyListDictionary{{"HCITraces", liveTraces()}}));
}

TEST(AppleRemoteHCITraceConfigurationTest, ReplacesTheTraceValueAndKeepsEverythingElse) {
  Bytes installed = installedOver(binaryOf(userPreferences()));
  EXPECT_EQ(dictionaryOf(installed),
            (PropertyListDictionary{{"HCITraces", liveTraces()}, {"DefaultLogLevel", 5}}));
  // An XML file reads the same.
  Bytes xml = platform::propertyListXml(PropertyList(userPreferences()));
  EXPECT_EQ(Configuration::liveButtonPreferencesData(xml), installed);
}

TEST(AppleRemoteHCITraceConfigurationTest, RefusesAnotherTraceModeOrAMalformedFile) {
  struct Case {
    const char* name;
    std::optional<Bytes> current;
    std::optional<Error> error;
  };
  auto withTraces = [](PropertyList traces) {
    return binaryOf({{"HCITraces", std::move(traces)}});
  };
  const std::string garbage = "HCITraces=1";
  const Case cases[] = {
      {"HID trace on, live traces off",
       withTraces(PropertyListDictionary{{"HIDTrace", true}, {"HCILiveTraces", false}}),
       std::nullopt},
      {"stack debugging given as text",
       withTraces(PropertyListDictionary{{"StackDebugEnabled", "yes"}}), std::nullopt},
      {"live traces already on", withTraces(PropertyListDictionary{{"HCILiveTraces", true}}),
       Error::conflictingTraceConfiguration},
      {"file traces on", withTraces(PropertyListDictionary{{"HCIFileTraces", true}}),
       Error::conflictingTraceConfiguration},
      {"raw audio on", withTraces(PropertyListDictionary{{"RawAudioTrace", true}}),
       Error::conflictingTraceConfiguration},
      {"skip auth as a string", withTraces(PropertyListDictionary{{"HCISkipAuth", "false"}}),
       Error::conflictingTraceConfiguration},
      // Only a Boolean counts: the integer 0 is not "off".
      {"file traces as the integer 0", withTraces(PropertyListDictionary{{"HCIFileTraces", 0}}),
       Error::conflictingTraceConfiguration},
      {"trace value an array", withTraces(PropertyListArray{true}), Error::malformedPreferences},
      {"root an array", platform::propertyListBinary(PropertyList(PropertyListArray{"HCITraces"})),
       Error::malformedPreferences},
      {"not a property list", Bytes(garbage.begin(), garbage.end()), Error::malformedPreferences},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto installed = Configuration::liveButtonPreferencesData(c.current);
    if (c.error) {
      ASSERT_FALSE(installed.has_value());
      EXPECT_EQ(installed.error(), *c.error);
    } else {
      ASSERT_TRUE(installed.has_value());
      EXPECT_EQ(dictionaryOf(*installed).at("HCITraces"), PropertyList(liveTraces()));
    }
  }
}

struct RestoreCase {
  const char* name;
  bool originalPresent;
  std::optional<Bytes> original;
  std::optional<Bytes> current;
  Expected<AppleRemoteHCIRestoreAction, Error> expected;
};

TEST(AppleRemoteHCITraceConfigurationTest, RestoreUndoesOnlyWhatTheLeaseInstalled) {
  // The original as XML, so that a write of it proves the bytes were not written anew.
  Bytes original = platform::propertyListXml(PropertyList(userPreferences()));
  Bytes installed = installedOver(original);
  PropertyListDictionary otherKeyChanged = dictionaryOf(installed);
  otherKeyChanged.insert_or_assign("DefaultLogLevel", 1);
  PropertyListDictionary restoredWithChange = userPreferences();
  restoredWithChange.insert_or_assign("DefaultLogLevel", 1);
  PropertyListDictionary thirdPartyEdit = dictionaryOf(installed);
  thirdPartyEdit.insert_or_assign("HCITraces", PropertyListDictionary{{"HCIFileTraces", true}});
  PropertyListDictionary backWithOtherChange = userPreferences();
  backWithOtherChange.insert_or_assign("DefaultLogLevel", 9);
  // The same trace value with numbers of another kind: the platform's equality sees no change.
  PropertyListDictionary backAsNumbers = userPreferences();
  backAsNumbers.insert_or_assign(
      "HCITraces",
      PropertyListDictionary{{"HIDTrace", 1}, {"HCILiveTraces", 0}, {"VendorTrace", 1.0}});
  Bytes liveOnly = installedOver(std::nullopt);
  PropertyListDictionary liveAndMore = dictionaryOf(liveOnly);
  liveAndMore.emplace("AddedMeanwhile", true);
  const std::string garbage = "garbage";

  const RestoreCase cases[] = {
      {"nothing else changed: the original bytes", true, original, installed,
       RestoreWrite{original}},
      {"another key changed: the current dictionary with the original trace value", true, original,
       binaryOf(otherKeyChanged), RestoreWrite{binaryOf(restoredWithChange)}},
      {"trace value edited by a third party", true, original, binaryOf(thirdPartyEdit),
       unexpected(Error::conflictingTraceConfiguration)},
      {"already back, other keys differ", true, original, binaryOf(backWithOtherChange),
       RestoreNone{}},
      {"already back with numbers of another kind", true, original, binaryOf(backAsNumbers),
       RestoreNone{}},
      {"original file gone meanwhile", true, original, std::nullopt,
       unexpected(Error::conflictingTraceConfiguration)},
      {"no original file, only the live trace left", false, std::nullopt, liveOnly,
       RestoreMoveCurrentPreferencesToTrash{}},
      {"no original file, a key added meanwhile", false, std::nullopt, binaryOf(liveAndMore),
       RestoreWrite{binaryOf({{"AddedMeanwhile", true}})}},
      {"no original file and none now", false, std::nullopt, std::nullopt, RestoreNone{}},
      {"no original file, an empty one now", false, std::nullopt, binaryOf({}),
       RestoreMoveCurrentPreferencesToTrash{}},
      {"no original file, a file without the trace now", false, std::nullopt,
       binaryOf({{"Other", 1}}), RestoreNone{}},
      {"original present but its bytes lost, before any parse", true, std::nullopt,
       Bytes(garbage.begin(), garbage.end()), unexpected(Error::missingOriginalPreferences)},
      {"current not a property list", true, original, Bytes(garbage.begin(), garbage.end()),
       unexpected(Error::malformedPreferences)},
      {"original another trace mode", true,
       binaryOf({{"HCITraces", PropertyListDictionary{{"HCIFileTraces", true}}}}), installed,
       unexpected(Error::conflictingTraceConfiguration)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Configuration::restoreLiveButtonAction(c.originalPresent, c.original, c.current),
              c.expected);
  }
}

TEST(AppleRemoteHCITraceConfigurationTest, EnableThenRestoreBringsTheUnknownTraceKeysBack) {
  Bytes original = binaryOf(userPreferences());
  Bytes installed = installedOver(original);
  EXPECT_FALSE(dictionaryOf(installed).at("HCITraces").dictionaryIfAny()->contains("VendorTrace"));
  auto action = Configuration::restoreLiveButtonAction(true, original, installed);
  ASSERT_TRUE(action.has_value());
  const auto* write = std::get_if<RestoreWrite>(&*action);
  ASSERT_NE(write, nullptr);
  EXPECT_EQ(dictionaryOf(write->data), userPreferences());
}

TEST(AppleRemoteHCITraceConfigurationTest, TheRetiredFullCapturePair) {
  PropertyListDictionary allOn;
  for (auto key : Configuration::requiredTraceKeys) {
    allOn.emplace(std::string(key), true);
  }
  // No conflict check: a live trace already on is simply kept on.
  auto enabled = Configuration::enabledPreferencesData(
      binaryOf({{"HCITraces", PropertyListDictionary{{"HCILiveTraces", true}}}, {"Other", 1}}));
  ASSERT_TRUE(enabled.has_value());
  EXPECT_EQ(dictionaryOf(*enabled), (PropertyListDictionary{{"HCITraces", allOn}, {"Other", 1}}));

  Bytes original = binaryOf({{"Other", 1}});
  const RestoreCase cases[] = {
      {"original present", true, original, *enabled, RestoreWrite{original}},
      {"original lost", true, std::nullopt, *enabled,
       unexpected(Error::missingOriginalPreferences)},
      {"no original, none now", false, std::nullopt, std::nullopt, RestoreNone{}},
      {"no original, other keys left", false, std::nullopt, *enabled,
       RestoreWrite{binaryOf({{"Other", 1}})}},
      {"no original, nothing else", false, std::nullopt, binaryOf({{"HCITraces", allOn}}),
       RestoreMoveCurrentPreferencesToTrash{}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Configuration::restoreAction(c.originalPresent, c.original, c.current), c.expected);
  }
}

TEST(AppleRemoteHCITraceConfigurationTest, PythonPlistlibReadsTheLiveTraceAsBooleans) {
  test::TemporaryFolder folder;
  Bytes installed = installedOver(std::nullopt);
  test::writeText(folder / "live.plist", std::string(installed.begin(), installed.end()));
  std::string output = test::commandOutput(
      "/usr/bin/python3 -c \"import plistlib, sys; data = open(sys.argv[1], 'rb').read(); "
      "print(data[:8] == b'bplist00'); d = plistlib.loads(data, fmt=plistlib.FMT_BINARY); "
      "print(sorted(d)); t = d['HCITraces']; "
      "print([(k, t[k]) for k in sorted(t) if type(t[k]) is bool])\" '" +
      (folder / "live.plist").string() + "'");
  EXPECT_EQ(output,
            "True\n['HCITraces']\n[('HCIFileTraces', False), ('HCILiveTraces', True), "
            "('HCISkipAuth', False), ('HIDTrace', True), ('RawAudioTrace', False), "
            "('StackDebugEnabled', True)]\n");
}

}  // namespace
}  // namespace lumaro::hci
