// What naming a window's application costs over an application folder of 20,000 desktop entries
// (a usual desktop has a few hundred): the lookup over the kept index of entries, which opens no
// file while the folder stays as it is, beside the reference, a full read of the folder for every
// lookup, as each lookup did before the index was kept. The window's class names the last entry,
// so both walk the whole list; before any timing the two must name the same entry. Prints the
// ratio of lookups per second (index / full read) and the files the index opened per lookup, as
// an inotify watch of the folder counts them, each the median of the repetitions with its range.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "Platform/workspace/linux/DesktopEntryIndex.h"
#include "bench/Repetitions.h"
#include "tests/support/FolderOpenCount.h"

namespace {

namespace fs = std::filesystem;
using lumaro::platform::DesktopEntryIndex;

constexpr int kEntries = 20000;

std::string appNumber(int index) {
  char number[8];
  std::snprintf(number, sizeof number, "%05d", index);
  return number;
}

// A folder of entries, each a program with its window class, name, types and icon; removed at
// the end of the run.
class EntryFolder {
 public:
  EntryFolder() {
    std::string pattern = (fs::temp_directory_path() / "lumaro-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      return;
    }
    root_ = pattern;
    fs::create_directories(folder());
    for (int index = 0; index < kEntries; ++index) {
      const std::string number = appNumber(index);
      std::ofstream(folder() / ("org.example.App" + number + ".desktop"))
          << "[Desktop Entry]\nType=Application\nName=App " << number << "\nGenericName=Tool\n"
          << "Comment=An application of the benchmark\nExec=app" << number << " %U\n"
          << "Icon=org.example.App" << number << "\nStartupWMClass=App" << number
          << "\nMimeType=text/plain;x-scheme-handler/app" << number << ";\nCategories=Utility;\n";
    }
  }
  EntryFolder(const EntryFolder&) = delete;
  EntryFolder& operator=(const EntryFolder&) = delete;
  ~EntryFolder() {
    if (!root_.empty()) {
      std::error_code error;
      fs::remove_all(root_, error);
    }
  }

  bool isReady() const { return !root_.empty(); }
  fs::path folder() const { return root_ / "applications"; }

 private:
  fs::path root_;
};

EntryFolder& entryFolder() {
  static EntryFolder folder;
  return folder;
}

const std::optional<std::string> kWindowClass = "App" + appNumber(kEntries - 1);
const std::optional<std::string> kWindowInstance = "app" + appNumber(kEntries - 1);

// The reference: every entry of the folders read and parsed again for the lookup.
std::optional<fs::path> lookupByFullRead(const std::vector<fs::path>& folders) {
  const auto entries = lumaro::platform::readDesktopEntries(folders);
  const auto* entry = lumaro::platform::entryForWindowNames(entries, kWindowClass, kWindowInstance);
  return entry ? std::optional(entry->path) : std::nullopt;
}

std::optional<fs::path> lookupInIndex(const DesktopEntryIndex& index) {
  const auto entries = index.entries();
  const auto* entry =
      lumaro::platform::entryForWindowNames(*entries, kWindowClass, kWindowInstance);
  return entry ? std::optional(entry->path) : std::nullopt;
}

DesktopEntryIndex& index() {
  static DesktopEntryIndex index({entryFolder().folder()});
  return index;
}

void indexedLookup(benchmark::State& state) {
  // Read once, before the count.
  benchmark::DoNotOptimize(lookupInIndex(index()));
  lumaro::test::FolderOpenCount opens({entryFolder().folder()});
  if (!opens.isWatching()) {
    state.SkipWithError("no inotify watch to count the opens with");
    return;
  }
  std::size_t found = 0;
  for (auto _ : state) {
    found += lookupInIndex(index()).has_value() ? 1 : 0;
  }
  benchmark::DoNotOptimize(found);
  state.SetItemsProcessed(state.iterations());
  state.counters["files_opened_per_lookup"] =
      opens.take() / static_cast<double>(state.iterations());
}
BENCHMARK(indexedLookup)->Unit(benchmark::kMicrosecond);

void referenceFullRead(benchmark::State& state) {
  std::size_t found = 0;
  for (auto _ : state) {
    found += lookupByFullRead({entryFolder().folder()}).has_value() ? 1 : 0;
  }
  benchmark::DoNotOptimize(found);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(referenceFullRead)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!entryFolder().isReady()) {
    std::fprintf(stderr, "no temporary folder for the entries\n");
    return 1;
  }
  const auto expected =
      entryFolder().folder() / ("org.example.App" + appNumber(kEntries - 1) + ".desktop");
  if (lookupByFullRead({entryFolder().folder()}) != expected ||
      lookupInIndex(index()) != expected) {
    std::fprintf(stderr, "the index and the full read do not name the window's entry\n");
    return 1;
  }
  std::printf("%d desktop entries in one folder; the window names the last\n", kEntries);
  std::fflush(stdout);
  lumaro::bench::RepetitionReporter reporter;
  if (!lumaro::bench::runRepeated(argc, argv, reporter)) {
    return 1;
  }
  const auto indexed = reporter.spread("indexedLookup", "items_per_second");
  const auto fullRead = reporter.spread("referenceFullRead", "items_per_second");
  const auto ratio = reporter.ratio("indexedLookup", "referenceFullRead", "items_per_second");
  const auto opened = reporter.spread("indexedLookup", "files_opened_per_lookup");
  if (ratio.count == 0) {
    return 0;  // filtered out
  }
  std::printf(
      "over %zu interleaved repetitions, median (range): indexed %s lookups/s, full read %s "
      "lookups/s, ratio %s (indexed / full read); files the indexed lookup opened: %s a lookup\n",
      ratio.count, lumaro::bench::spreadText(indexed, "%.0f").c_str(),
      lumaro::bench::spreadText(fullRead, "%.2f").c_str(),
      lumaro::bench::spreadText(ratio, "%.0f").c_str(),
      lumaro::bench::spreadText(opened, "%g").c_str());
  return 0;
}
