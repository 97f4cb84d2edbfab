#include "Platform/defaults/linux/PlistFileDefaultsBackend.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "Foundation/dispatch/VirtualMainQueue.h"
#include "Foundation/dispatch/VirtualWorkQueue.h"
#include "Foundation/dispatch/WorkQueue.h"
#include "Platform/defaults/PropertyListXml.h"
#include "Platform/defaults/UserDefaults.h"
#include "Platform/defaults/linux/PreferencesFolder.h"
#include "tests/support/FailingFileWriter.h"
#include "tests/support/FileHelpers.h"
#include "tests/support/HeldFileWriter.h"
#include "tests/support/TemporaryFolder.h"

namespace lumaro::platform {
namespace {

namespace fs = std::filesystem;

constexpr const char* kDomain = "com.fernwick.k4t4t";

std::string readText(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

using lumaro::test::writeText;

// Runs /usr/bin/python3 with a script and one path argument; returns its standard output.
std::string runPython(const std::string& script, const fs::path& argument) {
  fs::path scriptFile = argument.parent_path() / "check.py";
  writeText(scriptFile, script);
  std::string command =
      "/usr/bin/python3 '" + scriptFile.string() + "' '" + argument.string() + "'";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) {
    return "popen failed";
  }
  std::string output;
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) {
    output.append(buffer, n);
  }
  int status = ::pclose(pipe);
  if (status != 0) {
    output += "\nexit status " + std::to_string(status);
  }
  return output;
}

class PlistFileDefaultsTest : public ::testing::Test {
 protected:
  fs::path preferences() const { return folder.path() / "Preferences"; }
  fs::path domainFile() const { return preferences() / (std::string(kDomain) + ".plist"); }

  test::TemporaryFolder folder;
  AtomicFileWriter writer;
};

PropertyListDictionary everyKind() {
  return {
      {"data", PropertyList(Bytes{0, 1, 2, 255})},
      {"text", PropertyList("Wohnzimmer & 客厅 <1>")},
      {"flag", PropertyList(true)},
      {"count", PropertyList(std::uint64_t{1234567890123})},
      {"negative", PropertyList(-5)},
      {"volume", PropertyList(62.5)},
      {"when", PropertyList(Date{794016000})},
      {"ids", PropertyList(std::vector<std::string>{"A", "B"})},
      {"nested",
       PropertyList(PropertyListDictionary{
           {"list", PropertyList(PropertyListArray{PropertyList(1), PropertyList(false)})}})},
  };
}

TEST_F(PlistFileDefaultsTest, AnotherStoreReadsBackWhatOneWrote) {
  {
    PlistFileDefaultsBackend backend(preferences(), writer);
    UserDefaults defaults(backend, kDomain);
    for (const auto& [key, value] : everyKind()) {
      defaults.set(key, value);
    }
    ASSERT_TRUE(defaults.synchronize().has_value());
  }
  struct stat info {};
  ASSERT_EQ(::stat(domainFile().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(preferences().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  PlistFileDefaultsBackend other(preferences(), writer);
  UserDefaults reader(other, kDomain);
  EXPECT_EQ(reader.dictionaryRepresentation(), everyKind());
  EXPECT_EQ(reader.loadError(), std::nullopt);
}

constexpr const char* kDescribeWithPlistlib = R"(
import base64, datetime, json, plistlib, sys
def plain(value):
    if isinstance(value, dict):
        return {k: plain(v) for k, v in value.items()}
    if isinstance(value, list):
        return [plain(v) for v in value]
    if isinstance(value, bytes):
        return 'data:' + base64.b64encode(value).decode()
    if isinstance(value, datetime.datetime):
        return 'date:' + value.isoformat()
    if isinstance(value, bool):
        return 'bool:' + str(value)
    return value
with open(sys.argv[1], 'rb') as f:
    print(json.dumps(plain(plistlib.load(f)), sort_keys=True, ensure_ascii=True))
)";

TEST_F(PlistFileDefaultsTest, PythonPlistlibReadsTheFile) {
  PlistFileDefaultsBackend backend(preferences(), writer);
  UserDefaults defaults(backend, kDomain);
  for (const auto& [key, value] : everyKind()) {
    defaults.set(key, value);
  }
  ASSERT_TRUE(defaults.synchronize().has_value());

  EXPECT_EQ(runPython(kDescribeWithPlistlib, domainFile()),
            R"({"count": 1234567890123, "data": "data:AAEC/w==", "flag": "bool:True", )"
            R"("ids": ["A", "B"], "negative": -5, "nested": {"list": [1, "bool:False"]}, )"
            R"("text": "Wohnzimmer & \u5ba2\u5385 <1>", "volume": 62.5, )"
            R"("when": "date:2026-03-01T00:00:00"})"
            "\n");
}

// The file is what Python's plistlib wrote for these values, committed by plistlib_oracle.py
// beside this test.
TEST_F(PlistFileDefaultsTest, ReadsAFileThatPlistlibWrote) {
  ASSERT_TRUE(createDirectories(preferences()).has_value());
  std::error_code copied;
  fs::copy_file(test::sourceRoot() / "tests/Platform/defaults/plistlib_written.plist", domainFile(),
                copied);
  ASSERT_FALSE(copied) << copied.message();
  PlistFileDefaultsBackend backend(preferences(), writer);
  UserDefaults defaults(backend, kDomain);
  EXPECT_EQ(defaults.dictionaryRepresentation(),
            (PropertyListDictionary{
                {"text", PropertyList("hi")},
                {"flag", PropertyList(false)},
                {"count", PropertyList(9)},
                {"real", PropertyList(1.5)},
                {"blob", PropertyList(Bytes{0, 7})},
                {"when", PropertyList(Date{86400})},
                {"list", PropertyList(PropertyListArray{PropertyList("a"), PropertyList(1)})},
            }));
}

TEST_F(PlistFileDefaultsTest, ChangesAreCoalescedOnTheQueueAndSynchronizeWritesAtOnce) {
  VirtualMainQueue queue;
  PlistFileDefaultsBackend backend(
      preferences(), writer,
      PlistFileDefaultsBackend::WriteBehind(queue, nullptr, fromMilliseconds(250)));
  UserDefaults defaults(backend, kDomain);

  defaults.set("a", 1);
  defaults.set("b", 2);
  EXPECT_EQ(defaults.integer("a"), 1);  // memory at once
  EXPECT_FALSE(fs::exists(domainFile()));
  EXPECT_EQ(queue.pendingCount(), 1u);  // one write for both changes

  queue.advance(fromMilliseconds(250));
  {
    PlistFileDefaultsBackend reader(preferences(), writer);
    EXPECT_EQ(UserDefaults(reader, kDomain).integer("b"), 2);
  }

  defaults.set("c", 3);
  ASSERT_TRUE(defaults.synchronize().has_value());
  EXPECT_EQ(queue.pendingCount(), 0u);
  PlistFileDefaultsBackend reader(preferences(), writer);
  EXPECT_EQ(UserDefaults(reader, kDomain).integer("c"), 3);
}

TEST_F(PlistFileDefaultsTest, PendingChangesAreWrittenWhenTheBackendEnds) {
  {
    VirtualMainQueue queue;
    PlistFileDefaultsBackend backend(preferences(), writer,
                                     PlistFileDefaultsBackend::WriteBehind(queue));
    UserDefaults(backend, kDomain).set("last", "words");
  }
  PlistFileDefaultsBackend reader(preferences(), writer);
  EXPECT_EQ(UserDefaults(reader, kDomain).string("last"), "words");
}

// What each write of a recording writer put in the file, in order.
std::vector<PropertyListDictionary> writtenDomains(const test::RecordingFileWriter& writer) {
  std::vector<PropertyListDictionary> domains;
  for (const Bytes& bytes : writer.writes()) {
    auto parsed = parsePropertyListXml(bytes);
    domains.push_back(parsed && parsed->isDictionary() ? *parsed->asDictionary()
                                                       : PropertyListDictionary{});
  }
  return domains;
}

TEST_F(PlistFileDefaultsTest, WritesBehindCoalesceEachWindowInOrderUpToSynchronizeAndTheEnd) {
  VirtualMainQueue main;
  VirtualWorkQueue writes(main.virtualClock());
  test::RecordingFileWriter recording;
  const auto advance = [&](Duration by) { VirtualWorkQueue::advanceAll(main, {&writes}, by); };
  const PropertyListDictionary firstWindow{{"count", PropertyList(3)}};
  const PropertyListDictionary synchronized{{"count", PropertyList(4)},
                                            {"other", PropertyList(true)}};
  const PropertyListDictionary atTheEnd{{"count", PropertyList(5)}, {"other", PropertyList(true)}};
  {
    PlistFileDefaultsBackend backend(preferences(), recording,
                                     PlistFileDefaultsBackend::WriteBehind(main, &writes));
    UserDefaults defaults(backend, kDomain);
    defaults.set("count", 1);
    defaults.set("last", "pressed");
    defaults.set("count", 2);
    defaults.remove("last");
    defaults.set("count", 3);
    EXPECT_EQ(defaults.integer("count"), 3);  // every reader sees a change at once
    advance(PlistFileDefaultsBackend::kCoalescingDelay - fromMilliseconds(1));
    EXPECT_TRUE(recording.writes().empty());
    advance(fromMilliseconds(1));
    EXPECT_EQ(writtenDomains(recording), std::vector{firstWindow});

    // The durable point: the window still open is written before synchronize returns.
    defaults.set("count", 4);
    defaults.set("other", true);
    ASSERT_TRUE(defaults.synchronize().has_value());
    EXPECT_EQ(writtenDomains(recording), (std::vector{firstWindow, synchronized}));
    advance(PlistFileDefaultsBackend::kCoalescingDelay);
    EXPECT_EQ(recording.writes().size(), 2u);

    defaults.set("count", 5);  // the backend ends before its window closes
  }
  EXPECT_EQ(writtenDomains(recording), (std::vector{firstWindow, synchronized, atTheEnd}));
  PlistFileDefaultsBackend reader(preferences(), writer);
  EXPECT_EQ(UserDefaults(reader, kDomain).dictionaryRepresentation(), atTheEnd);
}

TEST_F(PlistFileDefaultsTest, AFailedWriteBehindIsReportedAndWrittenAgainWithTheNextChange) {
  VirtualMainQueue main;
  VirtualWorkQueue writes(main.virtualClock());
  test::FailingFileWriter failing(true, EIO);
  PlistFileDefaultsBackend backend(preferences(), failing,
                                   PlistFileDefaultsBackend::WriteBehind(main, &writes));
  std::vector<DefaultsFailure> failures;
  auto observing =
      backend.observeFailures([&](const DefaultsFailure& failure) { failures.push_back(failure); });
  UserDefaults defaults(backend, kDomain);

  defaults.set("kept", 1);
  VirtualWorkQueue::advanceAll(main, {&writes}, PlistFileDefaultsBackend::kCoalescingDelay);
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].operation, DefaultsOperation::save);
  ASSERT_TRUE(failures[0].error.failure.has_value());
  EXPECT_EQ(failures[0].error.failure->code, EIO);
  EXPECT_EQ(defaults.integer("kept"), 1);
  EXPECT_FALSE(fs::exists(domainFile()));

  failing.setFailing(false);
  defaults.set("next", 2);
  VirtualWorkQueue::advanceAll(main, {&writes}, PlistFileDefaultsBackend::kCoalescingDelay);
  EXPECT_EQ(failures.size(), 1u);
  PlistFileDefaultsBackend reader(preferences(), writer);
  EXPECT_EQ(UserDefaults(reader, kDomain).dictionaryRepresentation(),
            (PropertyListDictionary{{"kept", PropertyList(1)}, {"next", PropertyList(2)}}));
}

// A slow or busy disk holds the write on the write queue's thread; changes on the main queue go
// on meanwhile, and synchronize() waits for the disk.
TEST_F(PlistFileDefaultsTest, AHeldWriteNeverHoldsUpAChange) {
  VirtualMainQueue main;
  test::HeldFileWriter held;
  held.hold();
  ThreadWorkQueue writes("preferences-test");
  {
    PlistFileDefaultsBackend backend(preferences(), held,
                                     PlistFileDefaultsBackend::WriteBehind(main, &writes, {}));
    UserDefaults defaults(backend, kDomain);
    defaults.set("first", 1);
    ASSERT_TRUE(held.waitUntilHeld(std::chrono::seconds(10)));
    defaults.set("second", 2);
    defaults.set("first", 3);
    EXPECT_EQ(defaults.integer("first"), 3);
    EXPECT_EQ(held.writesWaiting(), 1);
    held.release();
    ASSERT_TRUE(defaults.synchronize().has_value());
  }
  PlistFileDefaultsBackend reader(preferences(), writer);
  EXPECT_EQ(UserDefaults(reader, kDomain).dictionaryRepresentation(),
            (PropertyListDictionary{{"first", PropertyList(3)}, {"second", PropertyList(2)}}));
}

// The file this process's own write left is taken in as that write saw it, even before the
// write's outcome reaches the main queue: a read never waits for the next write's disk.
TEST_F(PlistFileDefaultsTest, AReadAfterItsOwnWriteNeverWaitsForTheNextWrite) {
  VirtualMainQueue main;
  test::HeldFileWriter held;
  ThreadWorkQueue writes("preferences-test");
  {
    PlistFileDefaultsBackend backend(preferences(), held,
                                     PlistFileDefaultsBackend::WriteBehind(main, &writes, {}));
    UserDefaults defaults(backend, kDomain);
    defaults.set("first", 1);
    writes.sync([] {});  // written; its outcome waits on the main queue
    held.hold();
    defaults.set("second", 2);
    ASSERT_TRUE(held.waitUntilHeld(std::chrono::seconds(10)));
    EXPECT_EQ(defaults.integer("first"), 1);
    EXPECT_EQ(defaults.integer("second"), 2);
    EXPECT_EQ(held.writesWaiting(), 1);  // the read did not wait for the held write's lock
    held.release();
    ASSERT_TRUE(defaults.synchronize().has_value());
  }
  PlistFileDefaultsBackend reader(preferences(), writer);
  EXPECT_EQ(UserDefaults(reader, kDomain).dictionaryRepresentation(),
            (PropertyListDictionary{{"first", PropertyList(1)}, {"second", PropertyList(2)}}));
}

TEST_F(PlistFileDefaultsTest, SynchronizeReportsAFailingWriterAndRetriesLater) {
  test::FailingFileWriter failing(true, ENOSPC);
  PlistFileDefaultsBackend backend(preferences(), failing);
  std::vector<DefaultsFailure> failures;
  auto observing =
      backend.observeFailures([&](const DefaultsFailure& failure) { failures.push_back(failure); });
  UserDefaults defaults(backend, kDomain);

  // Without a queue the change is written at once, and fails; so does the synchronize.
  defaults.set("recovery", Bytes{1, 2});
  auto result = defaults.synchronize();
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(failures, (std::vector{DefaultsFailure{DefaultsOperation::save, result.error()},
                                   DefaultsFailure{DefaultsOperation::save, result.error()}}));
  EXPECT_EQ(result.error().kind, DefaultsErrorKind::writeFailed);
  EXPECT_EQ(result.error().domain, kDomain);
  ASSERT_TRUE(result.error().failure.has_value());
  EXPECT_EQ(result.error().failure->code, ENOSPC);
  EXPECT_EQ(result.error().description(), std::string("write failed domain=") + kDomain +
                                              " (write " + domainFile().string() +
                                              ": No space left on device)");
  EXPECT_EQ(defaults.data("recovery"), (Bytes{1, 2}));
  EXPECT_FALSE(fs::exists(domainFile()));

  failing.setFailing(false);
  ASSERT_TRUE(defaults.synchronize().has_value());
  PlistFileDefaultsBackend reader(preferences(), writer);
  EXPECT_EQ(UserDefaults(reader, kDomain).data("recovery"), (Bytes{1, 2}));
}

TEST_F(PlistFileDefaultsTest, AnUnparsableFileIsKeptAsideAndTheDomainStartsEmpty) {
  ASSERT_TRUE(createDirectories(preferences()).has_value());
  const std::string firstDamage = "<?xml version=\"1.0\"?><plist><dict><key>half";
  writeText(domainFile(), firstDamage);
  fs::path firstAside = preferences() / (std::string(kDomain) + ".plist.corrupt");
  {
    PlistFileDefaultsBackend backend(preferences(), writer);
    std::vector<DefaultsFailure> failures;
    auto observing = backend.observeFailures(
        [&](const DefaultsFailure& failure) { failures.push_back(failure); });
    UserDefaults defaults(backend, kDomain);
    EXPECT_EQ(defaults.dictionaryRepresentation(), PropertyListDictionary{});
    auto error = defaults.loadError();
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(failures, (std::vector{DefaultsFailure{DefaultsOperation::load, *error}}));
    EXPECT_EQ(error->kind, DefaultsErrorKind::unreadableFile);
    EXPECT_EQ(error->keptAsidePath, firstAside);
    EXPECT_EQ(error->failure, std::nullopt);
    EXPECT_EQ(error->description(), std::string("unreadable file domain=") + kDomain +
                                        " kept_aside=" + firstAside.string());
    EXPECT_EQ(readText(firstAside), firstDamage);
    EXPECT_FALSE(fs::exists(domainFile()));

    defaults.set("fresh", true);
    ASSERT_TRUE(defaults.synchronize().has_value());
  }
  // A second damaged file goes beside the first, which stays as it was.
  writeText(domainFile(), "[1, 2]");
  PlistFileDefaultsBackend backend(preferences(), writer);
  UserDefaults defaults(backend, kDomain);
  EXPECT_EQ(defaults.object("fresh"), std::nullopt);
  ASSERT_TRUE(defaults.loadError().has_value());
  EXPECT_EQ(defaults.loadError()->keptAsidePath,
            preferences() / (std::string(kDomain) + ".plist.corrupt-2"));
  EXPECT_EQ(readText(firstAside), firstDamage);
}

// Nested a million deep, libplist's recursive free would exhaust the stack at every start.
TEST_F(PlistFileDefaultsTest, ADeeplyNestedFileIsKeptAsideLikeAnyUnreadableOne) {
  ASSERT_TRUE(createDirectories(preferences()).has_value());
  std::string nested = "<plist><dict><key>a</key>";
  for (int i = 0; i < 1'000'000; ++i) {
    nested += "<array>";
  }
  writeText(domainFile(), nested);
  PlistFileDefaultsBackend backend(preferences(), writer);
  UserDefaults defaults(backend, kDomain);
  EXPECT_EQ(defaults.dictionaryRepresentation(), PropertyListDictionary{});
  ASSERT_TRUE(defaults.loadError().has_value());
  EXPECT_EQ(defaults.loadError()->kind, DefaultsErrorKind::unreadableFile);
  const fs::path aside = preferences() / (std::string(kDomain) + ".plist.corrupt");
  EXPECT_EQ(defaults.loadError()->keptAsidePath, aside);
  EXPECT_EQ(readText(aside), nested);
}

// A process that must change nothing it cannot read (a command beside the application) leaves
// an unparsable file where it is: the domain reads as absent with the load failing, a change of
// a key cannot be merged over the file and fails, and the file stays, byte for byte, for the
// application, which sets it aside as ever.
TEST_F(PlistFileDefaultsTest, ABackendToldToLeaveAnUnparsableFileChangesNothingOfIt) {
  ASSERT_TRUE(createDirectories(preferences()).has_value());
  const std::string damage = "<?xml version=\"1.0\"?><plist><dict><key>half";
  writeText(domainFile(), damage);
  const DefaultsError unreadable{DefaultsErrorKind::unreadableFile, kDomain, {}, {}};
  {
    PlistFileDefaultsBackend backend(preferences(), writer,
                                     PlistFileDefaultsBackend::UnparsableFile::leaveInPlace);
    std::vector<DefaultsFailure> failures;
    auto observing = backend.observeFailures(
        [&](const DefaultsFailure& failure) { failures.push_back(failure); });
    UserDefaults defaults(backend, kDomain);
    EXPECT_EQ(defaults.persistentDomain(kDomain), std::nullopt);
    EXPECT_EQ(defaults.loadError(), unreadable);
    EXPECT_EQ(failures, (std::vector{DefaultsFailure{DefaultsOperation::load, unreadable}}));

    defaults.set("fresh", true);
    const auto stored = defaults.synchronize();
    ASSERT_FALSE(stored.has_value());
    EXPECT_EQ(stored.error(), unreadable);
    EXPECT_EQ(failures.back(), (DefaultsFailure{DefaultsOperation::save, unreadable}));
  }
  EXPECT_EQ(readText(domainFile()), damage);
  EXPECT_EQ(test::namesIn(preferences()), std::vector<std::string>{domainFile().filename()});

  PlistFileDefaultsBackend application(preferences(), writer);
  UserDefaults defaults(application, kDomain);
  ASSERT_TRUE(defaults.loadError().has_value());
  EXPECT_EQ(defaults.loadError()->keptAsidePath,
            preferences() / (std::string(kDomain) + ".plist.corrupt"));
}

// Loads the domain in a child process of its own and tells whether that answered within
// `seconds`: a load that waits on a FIFO or reads a device without end is stopped by the alarm
// (and ends no test run).
bool loadAnswersWithin(const fs::path& preferences, PlistFileDefaultsBackend::UnparsableFile mode,
                       unsigned seconds) {
  const pid_t child = ::fork();
  if (child == 0) {
    ::alarm(seconds);
    AtomicFileWriter childWriter;
    PlistFileDefaultsBackend backend(preferences, childWriter, mode);
    (void)UserDefaults(backend, kDomain).loadError();
    ::_exit(0);
  }
  int status = 0;
  return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

// A load's error as the log tells it: its kind, the error number of why, and where the file went.
std::string toldOf(const std::optional<DefaultsError>& error) {
  if (!error) {
    return "no error";
  }
  std::string text = error->kind == DefaultsErrorKind::unreadableFile
                         ? "unreadable"
                         : "kind " + std::to_string(static_cast<int>(error->kind));
  if (error->failure) {
    text += " errno=" + std::to_string(error->failure->code);
  }
  if (!error->keptAsidePath.empty()) {
    text += " kept_aside=" + error->keptAsidePath.filename().string();
  }
  return text;
}

// What stands in the file's place may be nothing to read as a domain: a link to a device that
// never ends, a FIFO no one writes to, a folder, or a file far past any settings. Each is
// answered at once as an unreadable file, saying why: a backend told to leave it fails the load
// and leaves it as it was; the application's sets it aside, so the domain starts empty and the
// next save makes a new file.
TEST_F(PlistFileDefaultsTest, WhatIsNoRegularFileOrIsTooLargeIsUnreadableAndAnsweredAtOnce) {
  using Mode = PlistFileDefaultsBackend::UnparsableFile;
  struct Case {
    const char* name;
    void (*place)(const fs::path& file);
    fs::file_type type;
    int code;
  };
  const Case cases[] = {
      {"a link to /dev/zero", [](const fs::path& file) { fs::create_symlink("/dev/zero", file); },
       fs::file_type::symlink, EINVAL},
      {"a FIFO", [](const fs::path& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); },
       fs::file_type::fifo, EINVAL},
      {"a folder", [](const fs::path& file) { fs::create_directory(file); },
       fs::file_type::directory, EINVAL},
      {"a file past the limit",
       [](const fs::path& file) {
         writeText(file, "<plist><dict>");
         fs::resize_file(file, PreferencesFolder::kFileSizeLimit + 1);  // sparse: nothing read
       },
       fs::file_type::regular, EFBIG},
  };
  const std::string aside = std::string(kDomain) + ".plist.corrupt";
  const auto check = [&](const Case& item) {
    fs::remove_all(preferences());
    ASSERT_TRUE(createDirectories(preferences()).has_value());
    item.place(domainFile());
    // Both modes read alike; the one that moves nothing checks it.
    ASSERT_TRUE(loadAnswersWithin(preferences(), Mode::leaveInPlace, 5))
        << "the load did not answer";
    const std::string why = "unreadable errno=" + std::to_string(item.code);
    {
      PlistFileDefaultsBackend command(preferences(), writer, Mode::leaveInPlace);
      UserDefaults defaults(command, kDomain);
      EXPECT_EQ(defaults.persistentDomain(kDomain), std::nullopt);
      EXPECT_EQ(toldOf(defaults.loadError()), why);
      EXPECT_EQ(fs::symlink_status(domainFile()).type(), item.type);
    }
    PlistFileDefaultsBackend application(preferences(), writer);
    std::vector<DefaultsFailure> failures;
    auto observing = application.observeFailures(
        [&](const DefaultsFailure& failure) { failures.push_back(failure); });
    UserDefaults defaults(application, kDomain);
    EXPECT_EQ(defaults.dictionaryRepresentation(), PropertyListDictionary{});
    EXPECT_EQ(toldOf(defaults.loadError()), why + " kept_aside=" + aside);
    EXPECT_EQ(failures,
              (std::vector{DefaultsFailure{DefaultsOperation::load,
                                           defaults.loadError().value_or(DefaultsError{})}}));
    EXPECT_EQ(fs::symlink_status(preferences() / aside).type(), item.type);

    defaults.set("fresh", true);
    EXPECT_TRUE(defaults.synchronize().has_value());
    EXPECT_EQ(fs::symlink_status(domainFile()).type(), fs::file_type::regular);
  };
  for (const Case& item : cases) {
    SCOPED_TRACE(item.name);
    check(item);
  }
}

// While a domain is held, memory is its good copy. When another process cuts the file short or
// puts something unreadable in its place, the file is set aside as at a load, and said so, but
// memory keeps every value and is written back in the file's place: by the read that met it, by
// the write that met it, and at once by synchronize().
TEST_F(PlistFileDefaultsTest, AFileThatGoesBadUnderAHeldDomainIsSetAsideAndMemoryWrittenBack) {
  VirtualMainQueue main;
  VirtualWorkQueue writes(main.virtualClock());
  const auto settle = [&] {
    VirtualWorkQueue::advanceAll(main, {&writes}, PlistFileDefaultsBackend::kCoalescingDelay);
  };
  PlistFileDefaultsBackend backend(preferences(), writer,
                                   PlistFileDefaultsBackend::WriteBehind(main, &writes));
  UserDefaults defaults(backend, kDomain);
  defaults.set("profiles", Bytes{1, 2, 3});
  defaults.set("voiceKeyMode", "right_option");
  ASSERT_TRUE(defaults.synchronize().has_value());
  std::vector<DefaultsFailure> failures;
  auto observing =
      backend.observeFailures([&](const DefaultsFailure& failure) { failures.push_back(failure); });
  std::vector<std::vector<std::string>> announced;
  auto watching = defaults.observeExternalChanges(
      [&](const std::vector<std::string>& keys) { announced.push_back(keys); });
  const auto stored = [&] {
    PlistFileDefaultsBackend reader(preferences(), writer);
    return UserDefaults(reader, kDomain).dictionaryRepresentation();
  };
  const auto aside = [&](const std::string& suffix) {
    return preferences() / (std::string(kDomain) + ".plist" + suffix);
  };
  const auto expectSetAside = [&](const std::string& suffix) {
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].operation, DefaultsOperation::load);
    EXPECT_EQ(failures[0].error.kind, DefaultsErrorKind::unreadableFile);
    EXPECT_EQ(failures[0].error.keptAsidePath, aside(suffix));
    EXPECT_TRUE(failures[0].valuesKept);
    failures.clear();
  };

  // Cut short by another process; the next read meets it.
  std::string whole = readText(domainFile());
  fs::resize_file(domainFile(), 40);
  ASSERT_EQ(defaults.string("voiceKeyMode"), "right_option");
  expectSetAside(".corrupt");
  EXPECT_EQ(readText(aside(".corrupt")), whole.substr(0, 40));
  settle();
  PropertyListDictionary expected{{"profiles", PropertyList(Bytes{1, 2, 3})},
                                  {"voiceKeyMode", PropertyList("right_option")}};
  EXPECT_EQ(stored(), expected);

  // A FIFO put in its place while a change waits: the write meets it.
  defaults.set("step", "voiceTest");
  fs::remove(domainFile());
  ASSERT_EQ(::mkfifo(domainFile().c_str(), 0600), 0);
  settle();
  expectSetAside(".corrupt-2");
  EXPECT_EQ(fs::symlink_status(aside(".corrupt-2")).type(), fs::file_type::fifo);
  expected.insert_or_assign("step", PropertyList("voiceTest"));
  EXPECT_EQ(defaults.dictionaryRepresentation(), expected);
  settle();
  EXPECT_EQ(stored(), expected);

  // A link to a device, met by synchronize(): the whole domain is on disk when it returns.
  fs::remove(domainFile());
  fs::create_symlink("/dev/zero", domainFile());
  defaults.set("volume", 80);
  ASSERT_TRUE(defaults.synchronize().has_value());
  expectSetAside(".corrupt-3");
  expected.insert_or_assign("volume", PropertyList(80));
  EXPECT_EQ(stored(), expected);
  EXPECT_EQ(defaults.dictionaryRepresentation(), expected);
  EXPECT_TRUE(announced.empty());
}

TEST_F(PlistFileDefaultsTest, AStoreLaysOnlyItsOwnChangesOverTheFile) {
  PlistFileDefaultsBackend first(preferences(), writer);
  PlistFileDefaultsBackend second(preferences(), writer);
  UserDefaults app(first, kDomain);
  UserDefaults agent(second, kDomain);

  app.set("shared", "from app");
  app.set("appOnly", 1);
  ASSERT_TRUE(app.synchronize().has_value());
  EXPECT_EQ(agent.string("shared"), "from app");  // loads now

  app.set("shared", "app again");
  ASSERT_TRUE(app.synchronize().has_value());
  agent.set("agentOnly", 2);  // agent still holds the older "shared" in memory
  ASSERT_TRUE(agent.synchronize().has_value());
  EXPECT_EQ(agent.string("shared"), "app again");

  agent.set("shared", "from agent");  // the later write of one key wins
  ASSERT_TRUE(agent.synchronize().has_value());
  ASSERT_TRUE(app.synchronize().has_value());
  EXPECT_EQ(app.string("shared"), "from agent");
  EXPECT_EQ(app.integer("agentOnly"), 2);
  EXPECT_EQ(app.integer("appOnly"), 1);

  agent.remove("appOnly");
  ASSERT_TRUE(agent.synchronize().has_value());
  ASSERT_TRUE(app.synchronize().has_value());
  EXPECT_EQ(app.object("appOnly"), std::nullopt);
}

TEST_F(PlistFileDefaultsTest, TwoProcessesWritingOneDomainLoseNothing) {
  constexpr int kWrites = 40;
  auto writeKeys = [&](const std::string& prefix) {
    AtomicFileWriter childWriter;
    PlistFileDefaultsBackend backend(preferences(), childWriter);
    UserDefaults defaults(backend, kDomain);
    for (int i = 0; i < kWrites; ++i) {
      defaults.set(prefix + std::to_string(i), i);
      if (!defaults.synchronize()) {
        return 1;
      }
    }
    return 0;
  };
  pid_t children[2];
  const char* prefixes[2] = {"app.", "agent."};
  for (int i = 0; i < 2; ++i) {
    children[i] = ::fork();
    ASSERT_GE(children[i], 0);
    if (children[i] == 0) {
      ::_exit(writeKeys(prefixes[i]));
    }
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
  PlistFileDefaultsBackend backend(preferences(), writer);
  UserDefaults defaults(backend, kDomain);
  EXPECT_EQ(defaults.dictionaryRepresentation().size(), 2u * kWrites);
  for (int i = 0; i < kWrites; ++i) {
    EXPECT_EQ(defaults.integer("app." + std::to_string(i)), i);
    EXPECT_EQ(defaults.integer("agent." + std::to_string(i)), i);
  }
}

// Runs `change` in a child process of its own, over a backend of its own, and waits for it.
template <class Change>
void changeInAnotherProcess(const fs::path& preferences, Change change) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    AtomicFileWriter childWriter;
    PlistFileDefaultsBackend backend(preferences, childWriter);
    UserDefaults defaults(backend, kDomain);
    change(defaults);
    ::_exit(defaults.synchronize() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
}

// The application holds its domain, its writes behind it on a queue, while a command beside it
// changes the file. Before the application reads the domain to decide, it takes in what the
// command wrote and announces the keys; its observer stores what it is told, as the settings
// store's observers do, and writes nothing back that would later undo the command's next change.
TEST_F(PlistFileDefaultsTest, AHeldDomainTakesInAnotherProcessesChangesBeforeItDecidesAndWrites) {
  VirtualMainQueue main;
  VirtualWorkQueue writes(main.virtualClock());
  PlistFileDefaultsBackend backend(preferences(), writer,
                                   PlistFileDefaultsBackend::WriteBehind(main, &writes));
  UserDefaults defaults(backend, kDomain);
  defaults.set("voiceKeyMode", "right_option");
  defaults.set("dropped", true);
  defaults.set("kept", 1);
  ASSERT_TRUE(defaults.synchronize().has_value());

  std::vector<std::vector<std::string>> announced;
  auto observing = defaults.observeExternalChanges([&](const std::vector<std::string>& keys) {
    announced.push_back(keys);
    for (const auto& key : keys) {
      if (auto value = defaults.object(key)) {
        defaults.set(key, *value);
      } else {
        defaults.remove(key);
      }
    }
  });

  changeInAnotherProcess(preferences(), [](UserDefaults& command) {
    command.set("voiceKeyMode", "fn");
    command.set("trial", Bytes{1, 2, 3});
    command.remove("dropped");
  });
  // The decision reads the command's values, and its write goes out behind it.
  EXPECT_EQ(defaults.object("dropped"), std::nullopt);
  if (defaults.string("voiceKeyMode") == "fn") {
    defaults.set("decided", "after the command");
  }
  EXPECT_EQ(announced,
            (std::vector<std::vector<std::string>>{{"dropped", "trial", "voiceKeyMode"}}));
  EXPECT_EQ(defaults.dictionaryRepresentation(),
            (PropertyListDictionary{{"voiceKeyMode", PropertyList("fn")},
                                    {"trial", PropertyList(Bytes{1, 2, 3})},
                                    {"kept", PropertyList(1)},
                                    {"decided", PropertyList("after the command")}}));

  // The command changes the key again before the application's write goes out: the later
  // change stands, and the application takes it in with the write.
  changeInAnotherProcess(preferences(),
                         [](UserDefaults& command) { command.set("voiceKeyMode", "left_option"); });
  VirtualWorkQueue::advanceAll(main, {&writes}, PlistFileDefaultsBackend::kCoalescingDelay);
  EXPECT_EQ(defaults.string("voiceKeyMode"), "left_option");
  EXPECT_EQ(announced, (std::vector<std::vector<std::string>>{{"dropped", "trial", "voiceKeyMode"},
                                                              {"voiceKeyMode"}}));
  ASSERT_TRUE(defaults.synchronize().has_value());

  const PropertyListDictionary expected{{"voiceKeyMode", PropertyList("left_option")},
                                        {"trial", PropertyList(Bytes{1, 2, 3})},
                                        {"kept", PropertyList(1)},
                                        {"decided", PropertyList("after the command")}};
  EXPECT_EQ(defaults.dictionaryRepresentation(), expected);
  PlistFileDefaultsBackend reader(preferences(), writer);
  EXPECT_EQ(UserDefaults(reader, kDomain).dictionaryRepresentation(), expected);
}

// A removal decided on what memory holds removes only that: a key of the same name that another
// process wrote since, and that this one never took in, is the other process's and stays, while
// a key this process held goes.
TEST_F(PlistFileDefaultsTest, ARemovalLeavesAKeyThatAnotherProcessWroteAndThisOneNeverHeld) {
  VirtualMainQueue main;
  VirtualWorkQueue writes(main.virtualClock());
  PlistFileDefaultsBackend backend(preferences(), writer,
                                   PlistFileDefaultsBackend::WriteBehind(main, &writes));
  UserDefaults defaults(backend, kDomain);
  defaults.set("held", 1);
  defaults.set("kept", 2);
  ASSERT_TRUE(defaults.synchronize().has_value());

  changeInAnotherProcess(preferences(), [](UserDefaults& command) {
    command.set("staged", Bytes{7});
    command.set("pending", true);
  });
  defaults.remove("staged");  // never held here
  defaults.remove("held");
  defaults.set("after", 3);
  VirtualWorkQueue::advanceAll(main, {&writes}, PlistFileDefaultsBackend::kCoalescingDelay);

  const PropertyListDictionary expected{{"kept", PropertyList(2)},
                                        {"staged", PropertyList(Bytes{7})},
                                        {"pending", PropertyList(true)},
                                        {"after", PropertyList(3)}};
  EXPECT_EQ(defaults.dictionaryRepresentation(), expected);
  PlistFileDefaultsBackend reader(preferences(), writer);
  EXPECT_EQ(UserDefaults(reader, kDomain).dictionaryRepresentation(), expected);
}

// An editor that rewrites the file in place keeps its inode: its size and times tell.
TEST_F(PlistFileDefaultsTest, AFileRewrittenInPlaceIsTakenInAgain) {
  PlistFileDefaultsBackend backend(preferences(), writer);
  UserDefaults defaults(backend, kDomain);
  defaults.set("name", "Living room");
  ASSERT_TRUE(defaults.synchronize().has_value());
  std::vector<std::vector<std::string>> announced;
  auto observing = defaults.observeExternalChanges(
      [&](const std::vector<std::string>& keys) { announced.push_back(keys); });

  const auto before = PreferencesFolder(preferences(), writer).identity(kDomain);
  writeText(domainFile(), stringOf(propertyListXml(PropertyList(PropertyListDictionary{
                              {"name", PropertyList("Study")}, {"added", PropertyList(7)}}))));
  const auto after = PreferencesFolder(preferences(), writer).identity(kDomain);
  ASSERT_TRUE(before && after);
  ASSERT_EQ(after->inode, before->inode);

  EXPECT_EQ(defaults.string("name"), "Study");
  EXPECT_EQ(defaults.integer("added"), 7);
  EXPECT_EQ(announced, (std::vector<std::vector<std::string>>{{"added", "name"}}));
  EXPECT_EQ(defaults.string("name"), "Study");
  EXPECT_EQ(announced.size(), 1u);  // nothing more until the file changes again
}

TEST_F(PlistFileDefaultsTest, ASuiteIsOneFileThatRemovingItsDomainDeletes) {
  PlistFileDefaultsBackend backend(preferences(), writer);
  UserDefaults defaults(backend, kDomain);
  defaults.set("keep", true);
  ASSERT_TRUE(defaults.synchronize().has_value());

  auto suite = defaults.makeSuite("com.fernwick.k4t4t.agent-stage.0F1E2D3C");
  ASSERT_NE(suite, nullptr);
  suite->set("staged", 1);
  ASSERT_TRUE(suite->synchronize().has_value());
  fs::path suiteFile = preferences() / "com.fernwick.k4t4t.agent-stage.0F1E2D3C.plist";
  EXPECT_TRUE(fs::exists(suiteFile));

  suite->removePersistentDomain(suite->domainName());
  ASSERT_TRUE(suite->synchronize().has_value());
  EXPECT_FALSE(fs::exists(suiteFile));
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(preferences())) {
    left.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(left, std::vector<std::string>{std::string(kDomain) + ".plist"});
}

}  // namespace
}  // namespace lumaro::platform
