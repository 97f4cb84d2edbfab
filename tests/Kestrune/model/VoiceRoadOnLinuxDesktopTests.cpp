// The voice road into a real editor on the run's private X server and session bus: the remote,
// its key mapping and the audio stay simulated, while the voice key is posted through the X
// server, the frontmost application is the X desktop's active window named by its desktop entry,
// and the focused field and its text are read over AT-SPI. The tests' Qt editor stands in for
// the editor and the voice tool: it types the phrase into its focused field once the right Alt
// key has been let go.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/Log.h"
#include "Kestrune/app/Host.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/model/voice_road/VoiceKeySessionState.h"
#include "Platform/accessibility/linux/AtspiAccessibility.h"
#include "Platform/accessibility/linux/AtspiBus.h"
#include "Platform/events/linux/X11InputSession.h"
#include "Platform/window_list/sim/SimWindowList.h"
#include "Platform/workspace/linux/DesktopEntryWorkspace.h"
#include "Platform/workspace/linux/EwmhDesktopWindows.h"
#include "tests/support/SpokenStreamOracle.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/WallClockLoop.h"
#include "tests/support/atspi/AtspiTestSession.h"
#include "tests/support/atspi/EditorStandIn.h"
#include "tests/support/model/VoiceRoadScenario.h"
#include "tests/support/x11/X11TestClient.h"

namespace kestrune {
namespace {

using namespace std::chrono_literals;
using test::VoiceRoadScenario;

// The editor's desktop entry: its file name is the bundle identifier the transcript keeps, and
// its window class ties the editor's window to it.
void writeEditorEntry(const std::filesystem::path& folder, const std::string& program) {
  std::filesystem::create_directories(folder);
  std::ofstream entry(folder / (std::string(VoiceRoadScenario::kEditorBundle) + ".desktop"));
  entry << "[Desktop Entry]\nType=Application\nName=" << VoiceRoadScenario::kEditorName
        << "\nExec=" << program << "\nStartupWMClass=editor\n";
}

TEST(VoiceRoadOnLinuxDesktopTest, thePhraseIsTypedIntoTheEditorInFrontAndKept) {
  const lumaro::test::AtspiTestSession session;
  LUMARO_REQUIRE_ATSPI_SESSION(session);
  const std::string display = std::getenv("DISPLAY");
  lumaro::test::TemporaryFolder folder;
  const std::filesystem::path applications = folder.path() / "applications";
  writeEditorEntry(applications, session.editorProgram());
  const std::optional<lumaro::test::SpokenStream> stream = lumaro::test::spokenFixtureStream();
  ASSERT_TRUE(stream.has_value());

  // Accessibility is on before the editor starts, so that its toolkit exposes its widgets.
  lumaro::platform::AtspiBus bus({.sessionBusAddress = session.sessionBus()});
  {
    lumaro::platform::AtspiAccessibility prompt(bus);
    prompt.isProcessTrustedWithPrompt();
    ASSERT_TRUE(lumaro::test::eventually([&prompt] { return prompt.isProcessTrusted(); }, 5s));
  }
  lumaro::test::EditorStandIn editor(
      session.editorProgram(),
      {.notes = VoiceRoadScenario::kFieldText, .phrase = VoiceRoadScenario::kPhrase});
  ASSERT_TRUE(editor.started());
  // No window manager runs on the private server: the test publishes the editor's window as the
  // desktop's only and active one, and puts the pointer over it.
  lumaro::test::X11TestClient windowManager(display);
  ASSERT_TRUE(windowManager.connected());
  windowManager.setItems(windowManager.root(), "_NET_CLIENT_LIST", "WINDOW", {editor.window()});
  windowManager.setItems(windowManager.root(), "_NET_ACTIVE_WINDOW", "WINDOW", {editor.window()});
  windowManager.moveTo(100, 100);
  ASSERT_TRUE(windowManager.sync());

  VoiceRoadScenario road(
      [&](Host& host) {
        host.accessibility.set(std::make_unique<lumaro::platform::AtspiAccessibility>(bus),
                               "atspi");
        // The simulated window list read the simulated tree that went.
        host.windowList.set(std::make_unique<lumaro::platform::SimWindowList>(), "sim");
        host.inputEvents.set(lumaro::platform::X11InputSession::open(display), "x11");
        host.workspace.set(std::make_unique<lumaro::platform::DesktopEntryWorkspace>(
                               std::vector<std::filesystem::path>{applications}, nullptr,
                               lumaro::platform::DesktopEntryWorkspace::HandlerFolders{},
                               lumaro::platform::EwmhDesktopWindows::open(display)),
                           "desktop_entries");
      },
      VoiceRoadScenario::Editor::onDesktop);
  ASSERT_TRUE(road.isReady());
  const lumaro::platform::Accessibility& accessibility =
      *road.bed().application().host().accessibility;
  ASSERT_TRUE(lumaro::test::eventually([&] { return accessibility.isProcessTrusted(); }, 5s));
  const auto application = accessibility.applicationElement(editor.processIdentifier());
  std::optional<lumaro::platform::AccessibilityElement> notes;
  ASSERT_TRUE(lumaro::test::eventually(
      [&] {
        notes = lumaro::test::findTitled(accessibility, application, "Notes");
        return notes.has_value();
      },
      10s));
  road.useField(*notes);
  ASSERT_EQ(road.fieldText(), VoiceRoadScenario::kFieldText);

  lumaro::ScopedLogCapture log;
  const auto runFor = [&](const std::function<bool()>& done, std::chrono::milliseconds bound) {
    return lumaro::test::runOnWallClock(
        road.bed().mainQueue(), [&] { road.bed().workQueues().runDue(); }, done, bound);
  };
  road.remote().askToOpenMicrophone();
  ASSERT_TRUE(runFor([&] { return road.bed().peer().voiceKey().bluetoothVoiceActive; }, 2s))
      << "the start was refused";
  road.remote().streamAudio(stream->adpcm);
  road.remote().finishStream();
  EXPECT_TRUE(
      runFor([&] { return !log.linesStartingWith("TRANSCRIPT CAPTURE saved").empty(); }, 20s));
  // Nothing more is kept after a while.
  runFor([] { return false; }, 500ms);

  const std::vector<std::string> saved = log.linesStartingWith("TRANSCRIPT CAPTURE saved");
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_TRUE(saved[0].starts_with("TRANSCRIPT CAPTURE saved reason=stable ")) << saved[0];
  EXPECT_EQ(road.fieldText(),
            std::string(VoiceRoadScenario::kFieldText) + VoiceRoadScenario::kPhrase);
  road.model().refreshTranscriptRecords();
  runFor([] { return false; }, 100ms);
  const std::vector<TranscriptRecord>& records = road.model().published().transcriptRecords.get();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].originalTranscript, VoiceRoadScenario::kPhrase);
  EXPECT_EQ(records[0].bundleIdentifier, VoiceRoadScenario::kEditorBundle);
}

}  // namespace
}  // namespace kestrune
