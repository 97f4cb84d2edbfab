// The event store's file: capacity, expiry, damaged files, refused lines, permissions and
// failed writes.

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Foundation/dispatch/VirtualMainQueue.h"
#include "Foundation/json/Json.h"
#include "Kestrune/diagnostics/PublicDiagnosticEventStore.h"
#include "tests/support/TemporaryFolder.h"

namespace kestrune {
namespace {

namespace fs = std::filesystem;
using lumaro::Date;

constexpr double week = 604800;
const Date start{760000000};

PublicDiagnosticEvent remoteEvent(int number, std::optional<std::int64_t> errorCode = {}) {
  return *PublicDiagnosticEvent::create({.operationID = fmt::format("{:012x}", number),
                                         .component = "remote",
                                         .action = "connection",
                                         .phase = "started",
                                         .result = "pending",
                                         .reason = "scanning",
                                         .errorCode = errorCode,
                                         .source = "bluetooth",
                                         .remoteModelFamily = "xiaomi"});
}

// Writes through the real atomic writer unless told to fail; remembers the modes it was given.
class ScriptedWriter final : public lumaro::FileWriter {
 public:
  lumaro::Expected<void, lumaro::FileError> writeAtomically(const fs::path& path,
                                                            std::span<const std::uint8_t> contents,
                                                            mode_t mode) override {
    modes.push_back(mode);
    if (failNext) {
      failNext = false;
      return lumaro::Unexpected<lumaro::FileError>(lumaro::FileError{"write", ENOSPC, path});
    }
    return lumaro::writeFileAtomically(path, contents, mode);
  }
  bool failNext = false;
  std::vector<mode_t> modes;
};

class PublicDiagnosticEventStoreTests : public testing::Test {
 protected:
  std::unique_ptr<PublicDiagnosticEventStore> makeStore() {
    auto writer = std::make_unique<ScriptedWriter>();
    writer_ = writer.get();
    return std::make_unique<PublicDiagnosticEventStore>(
        file_, clock_, PublicDiagnosticEventStore::defaultCapacity,
        PublicDiagnosticEventStore::defaultTTL, std::move(writer));
  }

  std::string fileText() const {
    std::ifstream file(file_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }

  void writeFile(const std::string& text) const {
    fs::create_directories(file_.parent_path());
    std::ofstream(file_, std::ios::binary) << text;
  }

  // The stored lines, oldest first, with their dates.
  std::vector<std::pair<double, std::string>> storedLines() const {
    std::vector<std::pair<double, std::string>> lines;
    const auto json = lumaro::json::parse(fileText());
    EXPECT_TRUE(json.has_value());
    for (const auto& entry : *json) {
      lines.emplace_back(entry.at("occurredAt").get<double>(), entry.at("line").get<std::string>());
    }
    return lines;
  }

  static mode_t modeOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    return info.st_mode & 07777;
  }

  lumaro::test::TemporaryFolder folder_;
  fs::path file_ = PublicDiagnosticEventStore::fileURL(folder_ / "support");
  lumaro::VirtualClock clock_{start};
  ScriptedWriter* writer_ = nullptr;
};

TEST_F(PublicDiagnosticEventStoreTests, writesACompactJsonArrayOfDatedLines) {
  EXPECT_EQ(file_, folder_ / "support" / "Lumaro" / "Diagnostics" / "public-events.json");
  auto store = makeStore();
  EXPECT_FALSE(fs::exists(file_));  // nothing is written at construction
  clock_.setNow(Date{760000000.5});
  ASSERT_TRUE(store->append(remoteEvent(1)).has_value());
  EXPECT_EQ(fileText(),
            "[{\"occurredAt\":760000000.5,\"line\":\"" + remoteEvent(1).canonicalLine() + "\"}]");
  EXPECT_EQ(modeOf(file_.parent_path()), 0700u);
  EXPECT_EQ(modeOf(file_), 0600u);
  EXPECT_EQ(writer_->modes, std::vector<mode_t>{0600});  // private from the first byte
}

TEST_F(PublicDiagnosticEventStoreTests, keepsTheNewest256) {
  auto store = makeStore();
  for (int n = 1; n <= 257; ++n) {
    clock_.setNow(start.addingSeconds(n));
    ASSERT_TRUE(store->append(remoteEvent(n)).has_value());
  }
  const auto lines = storedLines();
  ASSERT_EQ(lines.size(), 256u);
  EXPECT_EQ(lines.front().second, remoteEvent(2).canonicalLine());
  EXPECT_EQ(lines.back().second, remoteEvent(257).canonicalLine());
}

TEST_F(PublicDiagnosticEventStoreTests, dropsRecordsOlderThanSevenDaysAtTheNextAppend) {
  auto store = makeStore();
  ASSERT_TRUE(store->append(remoteEvent(1)).has_value());  // at start
  clock_.setNow(start.addingSeconds(1));
  ASSERT_TRUE(store->append(remoteEvent(2)).has_value());  // at start + 1
  clock_.setNow(start.addingSeconds(1 + week));  // 1 is a week and a second old, 2 exactly a week
  ASSERT_TRUE(store->append(remoteEvent(3)).has_value());
  const auto lines = storedLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].second, remoteEvent(2).canonicalLine());
  EXPECT_EQ(lines[1].second, remoteEvent(3).canonicalLine());
}

TEST_F(PublicDiagnosticEventStoreTests, futureDatedRecordsStay) {
  writeFile(fmt::format(R"([{{"occurredAt":{},"line":"{}"}}])",
                        start.secondsSinceReferenceDate + 3600, remoteEvent(1).canonicalLine()));
  auto store = makeStore();
  ASSERT_TRUE(store->append(remoteEvent(2)).has_value());
  EXPECT_EQ(storedLines().size(), 2u);
}

TEST_F(PublicDiagnosticEventStoreTests, damagedFileGivesAnEmptyStoreAndIsReplacedLater) {
  const std::string damaged[] = {
      R"([{"occurredAt":760000000}])",
      R"([{"occurredAt":"yesterday","line":"x"}])",
      R"([{"occurredAt":760000000,"line":null}])",
      R"({"occurredAt":760000000,"line":"x"})",
      "[{",
      "",
  };
  for (const auto& text : damaged) {
    SCOPED_TRACE(text);
    writeFile(text);
    auto store = makeStore();
    EXPECT_EQ(fileText(), text);  // left in place until an append
    ASSERT_TRUE(store->append(remoteEvent(9)).has_value());
    const auto lines = storedLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].second, remoteEvent(9).canonicalLine());
  }
}

TEST_F(PublicDiagnosticEventStoreTests, refusedAndUnreadableLinesAreDroppedOnPrune) {
  const std::string original =
      fmt::format(R"([{{"occurredAt":{0},"line":"{1}"}},{{"occurredAt":{0},"line":"{2}"}},)"
                  R"({{"occurredAt":{0},"line":"{3}"}},{{"occurredAt":{0},"line":"free text"}}])",
                  start.secondsSinceReferenceDate, remoteEvent(1).canonicalLine(),
                  remoteEvent(2, 4).canonicalLine(), remoteEvent(3).canonicalLine() + " ");
  writeFile(original);
  auto store = makeStore();
  EXPECT_EQ(fileText(), original);  // pruning at load reaches the file only with an append
  ASSERT_TRUE(store->append(remoteEvent(4)).has_value());
  const auto lines = storedLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].second, remoteEvent(1).canonicalLine());
  EXPECT_EQ(lines[1].second, remoteEvent(4).canonicalLine());
}

TEST_F(PublicDiagnosticEventStoreTests, eventThatIsNotApprovedLeavesTheFileAlone) {
  auto store = makeStore();
  ASSERT_TRUE(store->append(remoteEvent(1, 4)).has_value());
  EXPECT_FALSE(fs::exists(file_));
  ASSERT_TRUE(store->append(remoteEvent(1)).has_value());
  const std::string before = fileText();
  ASSERT_TRUE(store->append(remoteEvent(2, 4)).has_value());
  EXPECT_EQ(fileText(), before);
  EXPECT_EQ(writer_->modes.size(), 1u);
}

TEST_F(PublicDiagnosticEventStoreTests, failedFolderKeepsTheRecordForTheNextAppend) {
  const fs::path blocker = file_.parent_path().parent_path();  // ".../Lumaro"
  fs::create_directories(blocker.parent_path());
  std::ofstream(blocker) << "not a folder";
  auto store = makeStore();
  const auto failed = store->append(remoteEvent(1));
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().code, ENOTDIR);

  fs::remove(blocker);
  clock_.setNow(start.addingSeconds(1));
  ASSERT_TRUE(store->append(remoteEvent(2)).has_value());
  const auto lines = storedLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0],
            std::make_pair(start.secondsSinceReferenceDate, remoteEvent(1).canonicalLine()));
  EXPECT_EQ(lines[1].second, remoteEvent(2).canonicalLine());
}

TEST_F(PublicDiagnosticEventStoreTests, failedWriteLosesNoStoredLine) {
  auto store = makeStore();
  ASSERT_TRUE(store->append(remoteEvent(1)).has_value());
  const std::string before = fileText();

  writer_->failNext = true;
  const auto failed = store->append(remoteEvent(2));
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().code, ENOSPC);
  EXPECT_EQ(fileText(), before);

  ASSERT_TRUE(store->append(remoteEvent(3)).has_value());
  const auto lines = storedLines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1].second, remoteEvent(2).canonicalLine());
}

TEST_F(PublicDiagnosticEventStoreTests, appendTightensLoosePermissions) {
  fs::create_directories(file_.parent_path());
  ::chmod(file_.parent_path().c_str(), 0755);
  writeFile("[]");
  ::chmod(file_.c_str(), 0644);
  auto store = makeStore();
  ASSERT_TRUE(store->append(remoteEvent(1)).has_value());
  EXPECT_EQ(modeOf(file_.parent_path()), 0700u);
  EXPECT_EQ(modeOf(file_), 0600u);
}

}  // namespace
}  // namespace kestrune
