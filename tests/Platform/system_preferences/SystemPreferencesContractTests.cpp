// The behaviour every system-preferences backend shares, and what each adds: the simulated
// one's refusing synchronise, the file one's binary file and its failing write.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "Platform/defaults/PropertyListXml.h"
#include "Platform/system_preferences/linux/PlistFileSystemPreferences.h"
#include "Platform/system_preferences/sim/SimSystemPreferences.h"
#include "tests/support/FailingFileWriter.h"
#include "tests/support/HeldFolderAt.h"
#include "tests/support/TemporaryFolder.h"

namespace lumaro::platform {
namespace {

constexpr std::string_view kDebugDomain = "com.apple.MobileBluetooth.debug";

struct SimPreferencesHost {
  SimSystemPreferences preferences;
  SystemPreferences& get() { return preferences; }
  // What a fresh reader of the domain's storage sees.
  PropertyListDictionary stored() { return preferences.storedValues(kDebugDomain); }
};

struct FilePreferencesHost {
  test::TemporaryFolder folder;
  HeldFolders held = test::heldFolderAt(folder.path());
  AtomicFileWriter writer;
  PlistFileSystemPreferences preferences{folder.path(), held, writer};
  SystemPreferences& get() { return preferences; }
  PropertyListDictionary stored() {
    auto bytes = readFile(preferences.domainFile(kDebugDomain));
    if (!bytes) {
      return {};
    }
    auto parsed = parsePropertyList(*bytes);
    return parsed && parsed->isDictionary() ? *parsed->dictionaryIfAny()
                                            : PropertyListDictionary{{"unreadable", true}};
  }
};

template <class Host>
class SystemPreferencesContractTest : public ::testing::Test {
 protected:
  Host host;
};

using SystemPreferencesHosts = ::testing::Types<SimPreferencesHost, FilePreferencesHost>;
TYPED_TEST_SUITE(SystemPreferencesContractTest, SystemPreferencesHosts);

TYPED_TEST(SystemPreferencesContractTest, ChangesReachStorageAtSynchronize) {
  SystemPreferences& preferences = this->host.get();
  EXPECT_TRUE(preferences.keys(kDebugDomain).empty());
  preferences.setValue(kDebugDomain, "HCITraces", PropertyListDictionary{{"HIDTrace", true}});
  preferences.setValue(kDebugDomain, "Other", 3);
  preferences.setValue(kDebugDomain, "Gone", "x");
  preferences.removeValue(kDebugDomain, "Gone");
  preferences.removeValue(kDebugDomain, "NeverThere");
  EXPECT_EQ(preferences.keys(kDebugDomain), (std::vector<std::string>{"HCITraces", "Other"}));
  EXPECT_TRUE(this->host.stored().empty());

  ASSERT_TRUE(preferences.synchronize(kDebugDomain));
  EXPECT_EQ(this->host.stored(),
            (PropertyListDictionary{{"HCITraces", PropertyListDictionary{{"HIDTrace", true}}},
                                    {"Other", 3}}));
  EXPECT_TRUE(preferences.keys("another.domain").empty());
}

TEST(SimSystemPreferencesTest, ARefusedSynchronizeStoresNothing) {
  SimSystemPreferences preferences;
  preferences.setValue(kDebugDomain, "Key", true);
  preferences.refuseSynchronize(true);
  EXPECT_FALSE(preferences.synchronize(kDebugDomain));
  EXPECT_TRUE(preferences.storedValues(kDebugDomain).empty());
  preferences.refuseSynchronize(false);
  EXPECT_TRUE(preferences.synchronize(kDebugDomain));
  EXPECT_EQ(preferences.storedValues(kDebugDomain), (PropertyListDictionary{{"Key", true}}));
}

TEST(PlistFileSystemPreferencesTest, WritesTheDomainAsABinaryFileReadableByAll) {
  test::TemporaryFolder folder;
  const HeldFolders held = test::heldFolderAt(folder.path());
  AtomicFileWriter writer;
  PlistFileSystemPreferences preferences(folder.path(), held, writer);
  preferences.setValue(kDebugDomain, "Key", true);
  ASSERT_TRUE(preferences.synchronize(kDebugDomain));
  auto file = preferences.domainFile(kDebugDomain);
  EXPECT_EQ(file, folder.path() / "com.apple.MobileBluetooth.debug.plist");
  auto bytes = readFile(file);
  ASSERT_TRUE(bytes.has_value());
  EXPECT_EQ(std::string(bytes->begin(), bytes->begin() + 8), "bplist00");
  struct stat status {};
  ASSERT_EQ(::stat(file.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0644u);

  // Emptied, the domain keeps its file, holding an empty dictionary.
  preferences.removeValue(kDebugDomain, "Key");
  ASSERT_TRUE(preferences.synchronize(kDebugDomain));
  EXPECT_EQ(parsePropertyList(*readFile(file)), PropertyList(PropertyListDictionary{}));
}

TEST(PlistFileSystemPreferencesTest, AFailedWriteIsARefusedSynchronize) {
  test::TemporaryFolder folder;
  const HeldFolders held = test::heldFolderAt(folder.path());
  test::FailingFileWriter writer;
  PlistFileSystemPreferences preferences(folder.path(), held, writer);
  preferences.setValue(kDebugDomain, "Key", true);
  EXPECT_FALSE(preferences.synchronize(kDebugDomain));
  EXPECT_FALSE(std::filesystem::exists(preferences.domainFile(kDebugDomain)));
}

TEST(PlistFileSystemPreferencesTest, AnUnreadableFileHoldsNothing) {
  test::TemporaryFolder folder;
  const HeldFolders held = test::heldFolderAt(folder.path());
  AtomicFileWriter writer;
  PlistFileSystemPreferences preferences(folder.path(), held, writer);
  const std::string garbage = "not a property list";
  ASSERT_TRUE(writeFileAtomically(preferences.domainFile(kDebugDomain),
                                  Bytes(garbage.begin(), garbage.end()), 0644));
  EXPECT_TRUE(preferences.keys(kDebugDomain).empty());
}

TEST(PlistFileSystemPreferencesTest, ReadsAndWritesTheHeldFolderAfterItsPathLeadsElsewhere) {
  test::TemporaryFolder temporary;
  const auto folder = temporary / "Preferences";
  const auto moved = temporary / "Moved";
  const auto other = temporary / "Other";
  std::filesystem::create_directories(folder);
  std::filesystem::create_directories(other);
  HeldFolders held = test::heldFolderAt(folder);
  PlistFileSystemPreferences preferences(folder, held, held);
  const auto file = std::string(kDebugDomain) + ".plist";
  ASSERT_TRUE(writeFileAtomically(
      folder / file, propertyListBinary(PropertyList(PropertyListDictionary{{"Held", 1}})), 0644));
  ASSERT_TRUE(writeFileAtomically(
      other / file, propertyListBinary(PropertyList(PropertyListDictionary{{"Other", 2}})), 0644));
  std::filesystem::rename(folder, moved);
  std::filesystem::create_directory_symlink(other, folder);

  EXPECT_EQ(preferences.keys(kDebugDomain), std::vector<std::string>{"Held"});
  preferences.setValue(kDebugDomain, "Added", true);
  ASSERT_TRUE(preferences.synchronize(kDebugDomain));
  EXPECT_EQ(parsePropertyList(*readFile(moved / file)),
            PropertyList(PropertyListDictionary{{"Added", true}, {"Held", 1}}));
  EXPECT_EQ(parsePropertyList(*readFile(other / file)),
            PropertyList(PropertyListDictionary{{"Other", 2}}));
}

}  // namespace
}  // namespace lumaro::platform
