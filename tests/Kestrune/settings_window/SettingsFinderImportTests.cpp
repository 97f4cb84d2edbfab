// A file opened in the Finder and waiting for the settings window: read whole only when it is a
// local regular file within the size limit, then routed to the about page and carried out or
// refused.

#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "Foundation/files/Files.h"
#include "Kestrune/settings/MacConfigurationBackup.h"
#include "Kestrune/settings_window/SettingsFinderImport.h"
#include "tests/support/settings_window/SettingsViewFixture.h"

namespace kestrune::test {
namespace {

using Calls = std::vector<std::string>;

constexpr const char* kFailedLine =
    "CONFIGURATION IMPORT phase=failed result=no_write reason=unreadable_or_unknown_type";

const ConfigurationStatus kInvalidFile{LocalizedMessage{"configuration.import.invalid_file", {}},
                                       NoticeTier::error};

// A complete configuration padded with spaces to exactly `size` bytes.
std::string completeConfigurationOfSize(std::size_t size) {
  std::string text = R"({"format":"lumaro-macos-configuration"})";
  text.insert(1, size - text.size(), ' ');
  return text;
}

class SettingsFinderImportTest : public SettingsViewTest {
 protected:
  std::string file(const std::string& name, const std::string& contents) {
    const auto path = folder / name;
    EXPECT_TRUE(lumaro::writeFileAtomically(path, lumaro::bytesOf(contents)));
    return path.string();
  }
  void request(std::string url, std::uint64_t operationID = 1) {
    importRequests.pendingRequest = ButtonProfileImportRequest{std::move(url), operationID};
  }
  void expectRefused() {
    EXPECT_EQ(importRequests.pendingRequest.get(), std::nullopt);
    EXPECT_EQ(status(), kInvalidFile);
    EXPECT_EQ(log.lines(), std::vector<std::string>{kFailedLine});
    EXPECT_EQ(importsRun(), 0);
  }
  // How many configuration imports the window ran.
  std::int64_t importsRun() { return view->about().configurationImportSequence.get(); }
};

TEST_F(SettingsFinderImportTest, AFileAtTheSizeLimitIsImportedAndOneByteMoreIsNot) {
  const std::string full =
      file("full.json", completeConfigurationOfSize(kConfigurationFileSizeLimit));
  const std::string over =
      file("over.json", completeConfigurationOfSize(kConfigurationFileSizeLimit + 1));

  showView(SettingsSection::mapping());
  request("file://" + full);
  view->routePendingButtonProfileImportIfNeeded();
  EXPECT_EQ(selected(), SettingsSection::about());
  EXPECT_EQ(importsRun(), 1);
  EXPECT_EQ(importRequests.pendingRequest.get(), std::nullopt);
  // Read whole and routed as a backup, whose envelope names no version.
  EXPECT_EQ(status()->message.key, "configuration.import.unsupported_version");

  showView(SettingsSection::mapping());
  log.clear();
  request(over);
  view->routePendingButtonProfileImportIfNeeded();
  EXPECT_EQ(selected(), SettingsSection::about());
  expectRefused();
}

// Each would block the main queue or read without end if opened and read as it stands.
TEST_F(SettingsFinderImportTest, AFifoAFolderAndADeviceAreRefusedAtOnce) {
  const auto fifo = folder / "configuration.json";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& url : {fifo.string(), folder.path().string(), std::string("/dev/zero"),
                                 std::string("https://example.com/configuration.json")}) {
    SCOPED_TRACE(url);
    showView(SettingsSection::connection());
    log.clear();
    request(url);
    view->routePendingButtonProfileImportIfNeeded();
    EXPECT_EQ(selected(), SettingsSection::about());
    expectRefused();
  }
}

TEST_F(SettingsFinderImportTest, ContentOfNoKnownKindIsRefused) {
  for (const std::string& contents :
       {std::string("not json"), std::string(R"({"format":"lumaro-transfer","type":"theme"})"),
        std::string("[]")}) {
    SCOPED_TRACE(contents);
    showView(SettingsSection::about());
    log.clear();
    request(file("odd.json", contents));
    view->routePendingButtonProfileImportIfNeeded();
    expectRefused();
  }
}

TEST_F(SettingsFinderImportTest, AButtonProfileOnTheAboutPageIsRefusedAsUnavailable) {
  showView(SettingsSection::about());
  request(file("keys.lumaro", R"({"format":"lumaro-transfer","type":"buttonProfile"})"), 42);
  view->routePendingButtonProfileImportIfNeeded();
  EXPECT_EQ(selected(), SettingsSection::about());
  EXPECT_EQ(importRequests.pendingRequest.get(), std::nullopt);
  EXPECT_EQ(status(),
            (ConfigurationStatus{LocalizedMessage{"configuration.import.feature_unavailable", {}},
                                 NoticeTier::error}));
  EXPECT_EQ(log.lines(),
            std::vector<std::string>{"BUTTON_PROFILE_IMPORT phase=completed result=rejected "
                                     "source=finder_file reason=feature_unavailable "
                                     "operation_id=button_profile_import_42"});
  EXPECT_EQ(importsRun(), 0);
}

TEST_F(SettingsFinderImportTest, WhileTheMacroPagesAreShownTheTargetPageTakesTheRequest) {
  macroFeature.isFeatureVisible = true;
  macroFeature.isButtonProfilesVisible = true;
  showView(SettingsSection::mapping());
  request(file("keys.lumaro", R"({"format":"lumaro-transfer","type":"buttonProfile"})"), 7);
  view->routePendingButtonProfileImportIfNeeded();
  EXPECT_EQ(selected(), SettingsSection{"buttonProfiles"});
  EXPECT_TRUE(importRequests.pendingRequest.get());
  // Routed again while its page is shown, it is carried out.
  view->routePendingButtonProfileImportIfNeeded();
  EXPECT_EQ(importRequests.pendingRequest.get(), std::nullopt);
  EXPECT_EQ(status()->message.key, "configuration.import.feature_unavailable");
}

TEST_F(SettingsFinderImportTest, APublishedRequestIsRoutedAMainQueueTurnLater) {
  const std::string configuration = file("backup.json", completeConfigurationOfSize(64));
  showView(SettingsSection::statistics());
  request(configuration);
  EXPECT_EQ(selected(), SettingsSection::statistics());
  EXPECT_TRUE(importRequests.pendingRequest.get());
  queue.runDue();
  EXPECT_EQ(selected(), SettingsSection::about());
  EXPECT_EQ(importsRun(), 1);
  // A request left when the content goes is routed by no one.
  view->disappeared();
  request(configuration);
  queue.runDue();
  EXPECT_TRUE(importRequests.pendingRequest.get());
}

TEST_F(SettingsFinderImportTest, ConsumingWithoutARequestDoesNothing) {
  showView(SettingsSection::about());
  view->consumePendingButtonProfileImportIfNeeded();
  view->routePendingButtonProfileImportIfNeeded();
  EXPECT_EQ(calls, Calls{});
  EXPECT_EQ(status(), std::nullopt);
  EXPECT_TRUE(log.lines().empty());
}

TEST(FinderImportClassification, TellsTheTwoKindsApartByFormatAndType) {
  lumaro::test::TemporaryFolder folder;
  const auto write = [&](const std::string& name, const std::string& text) {
    EXPECT_TRUE(lumaro::writeFileAtomically(folder / name, lumaro::bytesOf(text)));
    return ButtonProfileImportRequest{"file://" + (folder / name).string(), 1};
  };
  EXPECT_EQ(classifyFinderImport(write("a", R"({"format":"lumaro-macos-configuration"})")),
            ConfigurationImportDestination::completeConfiguration);
  EXPECT_EQ(classifyFinderImport(write("b", R"({"format":"lumaro-transfer","type":"macro"})")),
            ConfigurationImportDestination::completeConfiguration);
  EXPECT_EQ(
      classifyFinderImport(write("c", R"({"format":"lumaro-transfer","type":"buttonProfile"})")),
      ConfigurationImportDestination::buttonProfile);
  EXPECT_EQ(classifyFinderImport({"mailto:someone", 1}).error(),
            FinderImportFailure::notALocalFile);
  EXPECT_EQ(classifyFinderImport({(folder / "absent").string(), 1}).error(),
            FinderImportFailure::unreadable);
  EXPECT_EQ(classifyFinderImport(write("d", "{}")).error(), FinderImportFailure::unknownKind);
}

}  // namespace
}  // namespace kestrune::test
