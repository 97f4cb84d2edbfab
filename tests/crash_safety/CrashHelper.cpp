// The crash tests' writer: a process of its own (started with exec by the tests) that opens one
// store the way the application does, writes recognisable values into it one after another and
// reports each finished one, so that the tests can kill it at any moment and check what it
// left. Optionally its file layer cuts one write short and raises SIGKILL, a crash at a fixed
// point.
//
//   lumaro_crash_helper STORE FOLDER [--from N] [--record-size N] [--public-key BASE64]
//                       [--writer NAME] [--cut-write K:B]
//
// STORE is one of
//   segments   the diagnostic logger with a public key: encrypted segments in FOLDER
//   plaintext  the diagnostic logger without a key: FOLDER/runtime.log
//   defaults   user defaults: the domain file in the preferences folder FOLDER; the value goes
//              under "value.<writer>", so several helpers can share the domain
//   events     the public diagnostic event store under the application-support folder FOLDER
//   atomic     one file, FOLDER/value.txt, replaced by Foundation's atomic write
// Values are written from N on (--from), each padded to records of about --record-size bytes.
// --cut-write K:B: the K-th non-empty write of file contents stops after B bytes, and the
// process kills itself with SIGKILL.
//
// Reports on standard output, one line each: "started" (before the store is opened),
// "opened <path of the store's file>", then "done <n>" after value n is in the store. After
// each report the helper waits for one byte on standard input before it goes on; at the end of
// standard input it closes the store and exits with 0. Problems go to standard error, with
// exit status 1 (2 for wrong arguments).

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Bytes.h"
#include "Foundation/dispatch/WorkQueue.h"
#include "Foundation/files/Files.h"
#include "Kestrune/diagnostics/AppLogger.h"
#include "Kestrune/diagnostics/LogLineFormat.h"
#include "Kestrune/diagnostics/PublicDiagnosticEventStore.h"
#include "Platform/crypto/RandomSource.h"
#include "Platform/defaults/UserDefaults.h"
#include "Platform/defaults/linux/PlistFileDefaultsBackend.h"
#include "Platform/system_log/FailureReporter.h"
#include "tests/crash_safety/CrashValues.h"

namespace {

namespace fs = std::filesystem;
using lumaro::Expected;
using lumaro::FileError;

constexpr std::string_view domainName = "com.fernwick.k4t4t";

[[noreturn]] void fail(const std::string& text, int status = 1) {
  std::fprintf(stderr, "lumaro_crash_helper: %s\n", text.c_str());
  std::exit(status);
}

// Counts the non-empty writes of file contents; the chosen one keeps only its first bytes and
// the process dies at once, as if killed in the middle of the write.
class CrashPoint {
 public:
  CrashPoint() = default;
  CrashPoint(int write, std::size_t keptBytes) : write_(write), keptBytes_(keptBytes) {}

  // The bytes to write now: all of them, or the part kept before the crash (then
  // crashAfterCutWrite() must follow the write).
  std::span<const std::uint8_t> bytesToWrite(std::span<const std::uint8_t> bytes) {
    if (bytes.empty() || write_ == 0 || ++seen_ != write_) {
      return bytes;
    }
    crashing_ = true;
    return bytes.first(std::min(keptBytes_, bytes.size()));
  }
  void crashAfterCutWrite() const {
    if (crashing_) {
      ::raise(SIGKILL);
    }
  }

 private:
  int write_ = 0;
  std::size_t keptBytes_ = 0;
  int seen_ = 0;
  bool crashing_ = false;
};

class CrashingLogFileManager final : public kestrune::LogFileManager {
 public:
  explicit CrashingLogFileManager(CrashPoint& crash) : crash_(crash) {}

  Expected<void, FileError> writeContents(int descriptor, std::span<const std::uint8_t> bytes,
                                          const fs::path& path) override {
    auto written = LogFileManager::writeContents(descriptor, crash_.bytesToWrite(bytes), path);
    crash_.crashAfterCutWrite();
    return written;
  }

 private:
  CrashPoint& crash_;
};

// Foundation's atomic write, step by step, with the crash point on the write of the contents.
class CrashingFileWriter final : public lumaro::FileWriter {
 public:
  explicit CrashingFileWriter(CrashPoint& crash) : crash_(crash) {}

  Expected<void, FileError> writeAtomically(const fs::path& path,
                                            std::span<const std::uint8_t> contents,
                                            mode_t mode) override {
    auto file = lumaro::TemporaryFile::create(path, mode);
    if (!file) {
      return lumaro::Unexpected<FileError>(file.error());
    }
    auto written =
        lumaro::writeAll(file->descriptor(), crash_.bytesToWrite(contents), file->path());
    crash_.crashAfterCutWrite();
    if (!written) {
      return written;
    }
    return file->commit(lumaro::TemporaryFile::Existing::replace);
  }

 private:
  CrashPoint& crash_;
};

struct Options {
  std::string store;
  fs::path folder;
  long long from = 0;
  std::size_t recordSize = 100;
  std::optional<lumaro::Bytes> publicKey;
  std::string writer = "a";
  CrashPoint crash;
};

// One store as the application opens and writes it.
class Store {
 public:
  virtual ~Store() = default;
  // Opens the store; returns the path of its file.
  virtual fs::path open() = 0;
  virtual void write(long long n) = 0;
};

class LogStore final : public Store {
 public:
  explicit LogStore(Options& options) : options_(options) {}

  fs::path open() override {
    std::string token = lumaro::platform::randomUuid(random_).uuidString();
    std::erase(token, '-');
    token.resize(8);
    kestrune::AppLogger::Configuration configuration(
        queue_, clock_, random_, reporter_,
        [](const fs::path& segment) -> Expected<void, lumaro::SystemError> {
          std::error_code error;
          if (!fs::remove(segment, error)) {
            return lumaro::Unexpected<lumaro::SystemError>(lumaro::posixError(error.value()));
          }
          return {};
        });
    configuration.logURL =
        options_.folder / ("lumarolog-" + kestrune::logtext::dayIdentifier(clock_.now()) +
                           "-session-" + token + ".ktlog");
    configuration.metadata = {static_cast<std::int32_t>(::getpid()), "1.0", "1"};
    configuration.fileManager = std::make_shared<CrashingLogFileManager>(options_.crash);
    configuration.publicKeyDataProvider = [key = options_.publicKey] { return key; };
    logger_ = std::make_unique<kestrune::AppLogger>(std::move(configuration));
    return options_.publicKey ? logger_->logURL()
                              : options_.folder / kestrune::LogSegmentFiles::plaintextFileName;
  }

  void write(long long n) override {
    logger_->write(lumaro::crash::valueText(n, options_.recordSize));
    logger_->flush();
  }

 private:
  // The logger's problems, on standard error.
  class StandardErrorReporter final : public lumaro::platform::FailureReporter {
   public:
    void report(std::string_view text) override {
      std::fprintf(stderr, "lumaro_crash_helper: logger: %.*s\n", static_cast<int>(text.size()),
                   text.data());
    }
  };

  Options& options_;
  const lumaro::SystemClock clock_;
  lumaro::platform::SystemRandomSource random_;
  StandardErrorReporter reporter_;
  // The logger's own thread, as the application makes it.
  lumaro::ThreadWorkQueue queue_{std::string(kestrune::AppLogger::queueLabel)};
  std::unique_ptr<kestrune::AppLogger> logger_;
};

std::unique_ptr<lumaro::FileWriter> makeWriter(CrashPoint& crash) {
  return std::make_unique<CrashingFileWriter>(crash);
}

class DefaultsStore final : public Store {
 public:
  explicit DefaultsStore(Options& options)
      : options_(options), writer_(makeWriter(options.crash)) {}

  fs::path open() override {
    backend_ =
        std::make_unique<lumaro::platform::PlistFileDefaultsBackend>(options_.folder, *writer_);
    defaults_ =
        std::make_unique<lumaro::platform::UserDefaults>(*backend_, std::string(domainName));
    (void)defaults_->string(key());  // loads the domain, as a start does
    if (defaults_->loadError()) {
      fail("the domain did not load");
    }
    return backend_->fileFor(domainName);
  }

  void write(long long n) override {
    defaults_->set(key(), lumaro::crash::valueText(n, options_.recordSize));
    if (auto synchronized = defaults_->synchronize(); !synchronized) {
      fail("the domain was not written");
    }
  }

 private:
  std::string key() const { return "value." + options_.writer; }

  Options& options_;
  std::unique_ptr<lumaro::FileWriter> writer_;
  std::unique_ptr<lumaro::platform::PlistFileDefaultsBackend> backend_;
  std::unique_ptr<lumaro::platform::UserDefaults> defaults_;
};

class EventStore final : public Store {
 public:
  explicit EventStore(Options& options) : options_(options) {}

  fs::path open() override {
    store_ = std::make_unique<kestrune::PublicDiagnosticEventStore>(
        kestrune::PublicDiagnosticEventStore::fileURL(options_.folder), clock_,
        kestrune::PublicDiagnosticEventStore::defaultCapacity,
        kestrune::PublicDiagnosticEventStore::defaultTTL, makeWriter(options_.crash));
    return store_->fileURL();
  }

  // A voice session that passed, counting n: a kind of event the store keeps.
  void write(long long n) override {
    auto event = kestrune::PublicDiagnosticEvent::create({.operationID = "0123456789ab",
                                                          .component = "voice",
                                                          .action = "session",
                                                          .phase = "completed",
                                                          .result = "passed",
                                                          .reason = "voice_stop",
                                                          .count = n,
                                                          .source = "iphone",
                                                          .audioDeviceKind = "other",
                                                          .voiceTool = "other"});
    if (!event || !event->isApprovedForStorage()) {
      fail("the event is not one the store keeps");
    }
    if (auto stored = store_->append(*event); !stored) {
      fail("the event was not stored: " + stored.error().description());
    }
  }

 private:
  Options& options_;
  const lumaro::SystemClock clock_;
  std::unique_ptr<kestrune::PublicDiagnosticEventStore> store_;
};

class AtomicFileStore final : public Store {
 public:
  explicit AtomicFileStore(Options& options)
      : options_(options), writer_(makeWriter(options.crash)) {}

  // Opening the folder sweeps what killed writers left, as every store does.
  fs::path open() override {
    if (auto created = lumaro::createDirectories(options_.folder, 0700); !created) {
      fail(created.error().description());
    }
    lumaro::removeStaleTemporaryFiles(options_.folder, clock_);
    return file();
  }

  void write(long long n) override {
    const std::string text = lumaro::crash::valueText(n, options_.recordSize) + "\n";
    if (auto written = writer_->writeAtomically(file(), lumaro::bytesOf(text), 0600); !written) {
      fail(written.error().description());
    }
  }

 private:
  fs::path file() const { return options_.folder / "value.txt"; }

  Options& options_;
  const lumaro::SystemClock clock_;
  std::unique_ptr<lumaro::FileWriter> writer_;
};

std::optional<long long> number(std::string_view text) {
  long long n = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (error != std::errc() || end != text.data() + text.size() || n < 0) {
    return std::nullopt;
  }
  return n;
}

// "K:B": the K-th write keeps B bytes.
std::optional<CrashPoint> cutWrite(std::string_view value) {
  const auto colon = value.find(':');
  if (colon == std::string_view::npos) {
    return std::nullopt;
  }
  const auto write = number(value.substr(0, colon));
  const auto kept = number(value.substr(colon + 1));
  if (!write || !kept) {
    return std::nullopt;
  }
  return CrashPoint(static_cast<int>(*write), static_cast<std::size_t>(*kept));
}

Options parse(int argc, char** argv) {
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  if (arguments.size() < 2) {
    fail("usage: lumaro_crash_helper STORE FOLDER [options]", 2);
  }
  Options options;
  options.store = arguments[0];
  options.folder = arguments[1];
  for (std::size_t i = 2; i < arguments.size(); i += 2) {
    if (i + 1 >= arguments.size()) {
      fail("no value for " + std::string(arguments[i]), 2);
    }
    const std::string_view name = arguments[i];
    const std::string_view value = arguments[i + 1];
    std::optional<long long> n = number(value);
    if (name == "--from" && n) {
      options.from = *n;
    } else if (name == "--record-size" && n) {
      options.recordSize = static_cast<std::size_t>(*n);
    } else if (name == "--public-key" && lumaro::fromBase64(value)) {
      options.publicKey = lumaro::fromBase64(value);
    } else if (name == "--writer" && !value.empty()) {
      options.writer = value;
    } else if (name == "--cut-write" && cutWrite(value)) {
      options.crash = *cutWrite(value);
    } else {
      fail("bad option " + std::string(name) + " " + std::string(value), 2);
    }
  }
  return options;
}

std::unique_ptr<Store> makeStore(Options& options) {
  if (options.store == "segments" || options.store == "plaintext") {
    if ((options.store == "segments") != options.publicKey.has_value()) {
      fail("segments need --public-key, plain text must not have one", 2);
    }
    return std::make_unique<LogStore>(options);
  }
  if (options.store == "defaults") {
    return std::make_unique<DefaultsStore>(options);
  }
  if (options.store == "events") {
    return std::make_unique<EventStore>(options);
  }
  if (options.store == "atomic") {
    return std::make_unique<AtomicFileStore>(options);
  }
  fail("unknown store " + options.store, 2);
}

// Reports one line and waits for the go-ahead; false at the end of standard input.
bool report(const std::string& line) {
  const std::string text = line + "\n";
  if (::write(STDOUT_FILENO, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
    fail("cannot report");
  }
  char go = 0;
  while (true) {
    const ssize_t n = ::read(STDIN_FILENO, &go, 1);
    if (n == 1) {
      return true;
    }
    if (n == 0 || errno != EINTR) {
      return false;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  Options options = parse(argc, argv);
  auto store = makeStore(options);
  if (!report("started")) {
    return 0;
  }
  if (!report("opened " + store->open().string())) {
    return 0;
  }
  for (long long n = options.from;; ++n) {
    store->write(n);
    if (!report("done " + std::to_string(n))) {
      return 0;
    }
  }
}
