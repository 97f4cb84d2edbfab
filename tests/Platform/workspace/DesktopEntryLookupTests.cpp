// The running applications as the Linux workspace names them from the application folders'
// desktop entries: the first lookup reads the entries, later ones open no file until a folder
// changes, and a change made before a lookup (an entry rewritten, replaced, added or removed, a
// folder that appears or goes) is seen by that lookup. Which files a lookup opens is read through
// an inotify watch of the test's own.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>

#include "Platform/workspace/linux/DesktopEntryWorkspace.h"
#include "tests/support/FolderOpenCount.h"
#include "tests/support/TemporaryFolder.h"

namespace lumaro::platform {
namespace {

namespace fs = std::filesystem;

// The desktop's windows as the test shows them.
class ShownWindows final : public DesktopWindows {
 public:
  explicit ShownWindows(std::vector<DesktopWindowOwner> shown) : shown_(std::move(shown)) {}
  std::optional<std::vector<DesktopWindowOwner>> owners() const override { return shown_; }
  std::optional<std::int32_t> activeProcess() const override {
    return shown_.front().processIdentifier;
  }
  bool activate(std::int32_t) const override { return false; }

 private:
  std::vector<DesktopWindowOwner> shown_;
};

std::string notesEntry(std::string_view name) {
  return "[Desktop Entry]\nType=Application\nName=" + std::string(name) +
         "\nExec=notes\nStartupWMClass=Notes\n";
}

void writeText(const fs::path& file, std::string_view text) {
  std::ofstream(file, std::ios::binary) << text;
}

// A user's folder that does not exist yet, before the system's folder, which holds the notes
// application; the window of the notes (active) and one of a sketch application.
class DesktopEntryLookup : public testing::Test {
 protected:
  DesktopEntryLookup() {
    fs::create_directories(system());
    writeText(system() / "org.example.Notes.desktop", notesEntry("Notes"));
    workspace_ = std::make_unique<DesktopEntryWorkspace>(
        std::vector<fs::path>{user(), system()}, nullptr, DesktopEntryWorkspace::HandlerFolders{},
        std::make_unique<ShownWindows>(std::vector<DesktopWindowOwner>{
            {41, "notes", "Notes", false}, {52, "sketch", "Sketch", false}}));
  }

  fs::path user() const { return root_ / "home/applications"; }
  std::vector<RunningApplication> running() const {
    std::vector<RunningApplication> applications;
    for (const auto& entry : workspace_->runningApplications()) {
      applications.push_back(entry.application);
    }
    return applications;
  }
  fs::path system() const { return root_ / "share/applications"; }

  test::TemporaryFolder root_;
  std::unique_ptr<DesktopEntryWorkspace> workspace_;
};

TEST_F(DesktopEntryLookup, LookupsAfterTheFirstOpenNoFileWhileNothingChanged) {
  test::FolderOpenCount opens({user(), system()});
  ASSERT_TRUE(opens.isWatching());
  EXPECT_EQ(workspace_->frontmostApplication(),
            (RunningApplication{41, "org.example.Notes", "Notes"}));
  EXPECT_GT(opens.take(), 0) << "the first lookup reads the entries";

  EXPECT_EQ(workspace_->frontmostApplication(),
            (RunningApplication{41, "org.example.Notes", "Notes"}));
  EXPECT_EQ(workspace_->runningApplication(52), (RunningApplication{52, std::nullopt, "Sketch"}));
  EXPECT_EQ(workspace_->runningApplications().size(), 2U);
  EXPECT_EQ(opens.take(), 0);
}

TEST_F(DesktopEntryLookup, EveryChangeBeforeALookupIsSeenByIt) {
  const struct {
    std::string_view change;
    std::function<void()> make;
    RunningApplication notes;
    RunningApplication sketch;
  } steps[] = {
      {"nothing yet", [] {}, {41, "org.example.Notes", "Notes"}, {52, std::nullopt, "Sketch"}},
      {"an entry rewritten in place",
       [&] { writeText(system() / "org.example.Notes.desktop", notesEntry("Notebook")); },
       {41, "org.example.Notes", "Notebook"},
       {52, std::nullopt, "Sketch"}},
      {"an entry replaced by a rename",
       [&] {
         writeText(system() / ".notes.tmp", notesEntry("Jotter"));
         fs::rename(system() / ".notes.tmp", system() / "org.example.Notes.desktop");
       },
       {41, "org.example.Notes", "Jotter"},
       {52, std::nullopt, "Sketch"}},
      {"an entry added",
       [&] {
         writeText(system() / "org.example.Sketch.desktop",
                   "[Desktop Entry]\nType=Application\nName=Sketch Pad\nExec=sketch\n"
                   "StartupWMClass=Sketch\n");
       },
       {41, "org.example.Notes", "Jotter"},
       {52, "org.example.Sketch", "Sketch Pad"}},
      {"an entry removed",
       [&] { fs::remove(system() / "org.example.Sketch.desktop"); },
       {41, "org.example.Notes", "Jotter"},
       {52, std::nullopt, "Sketch"}},
      {"a folder that appears, before the others",
       [&] {
         fs::create_directories(user());
         writeText(user() / "org.example.Notes.desktop", notesEntry("My Notes"));
       },
       {41, "org.example.Notes", "My Notes"},
       {52, std::nullopt, "Sketch"}},
      {"an entry added to that folder",
       [&] {
         writeText(user() / "sketch.desktop",
                   "[Desktop Entry]\nType=Application\nName=Sketch\nExec=sketch\n");
       },
       {41, "org.example.Notes", "My Notes"},
       {52, "sketch", "Sketch"}},
      {"the folder gone",
       [&] { fs::remove_all(user()); },
       {41, "org.example.Notes", "Jotter"},
       {52, std::nullopt, "Sketch"}},
  };
  test::FolderOpenCount opens({user(), system()});
  ASSERT_TRUE(opens.isWatching());
  for (const auto& step : steps) {
    SCOPED_TRACE(step.change);
    step.make();
    EXPECT_EQ(running(), (std::vector<RunningApplication>{step.notes, step.sketch}));
    opens.take();
    EXPECT_EQ(workspace_->runningApplication(52), step.sketch);
    EXPECT_EQ(opens.take(), 0) << "read again without a change";
  }
}

}  // namespace
}  // namespace lumaro::platform
