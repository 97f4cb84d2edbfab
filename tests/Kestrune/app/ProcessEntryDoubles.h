#pragma once

// The shell's surfaces and the running copies of the process entry's tests: recording fakes that
// note every request as one line.

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "Kestrune/app/ApplicationShell.h"
#include "Kestrune/app/RunningCopies.h"
#include "Kestrune/app_links/LumaroDeepLinkRequest.h"

namespace kestrune::test {

// Notes every request of the delegate as one line.
class RecordingShell final : public ApplicationShell {
 public:
  void attach(Application&, BridgeAppModel&, ButtonProfileImportRequestStore&,
              std::function<void(std::string_view)>) override {
    calls.push_back("attach");
  }
  void updateDockActivationPolicy(std::string_view source) override {
    calls.push_back("dock " + std::string(source));
  }
  void configureApplicationMenu() override { calls.push_back("menu"); }
  void installApplicationKeyboardShortcuts() override { calls.push_back("shortcuts"); }
  void removeApplicationKeyboardShortcuts() override { calls.push_back("remove shortcuts"); }
  void releaseWindowContents() override { calls.push_back("release window contents"); }
  void applyStatusBarIconVisibility(bool visible, std::string_view source) override {
    calls.push_back("status item " + std::string(visible ? "shown " : "hidden ") +
                    std::string(source));
  }
  void refreshMenuStatus() override { ++menuRefreshes; }
  void refreshStatusItemPresentation(StatusItemPresentation presentation) override {
    presentations.push_back(presentation);
  }
  void localizationDidChange() override { calls.push_back("localization"); }
  void showSettingsWindow() override { calls.push_back("settings window"); }
  bool startupSoftwareVoiceRequired() override { return softwareVoice; }
  bool startupBluetoothPermissionRequired() override { return false; }
  void runStartupPermissionCheck(const PermissionStatusProbe::Snapshot&) override {
    calls.push_back("startup permission check");
  }
  void activateApplication() override { calls.push_back("activate"); }
  void applyApplicationIcon(const AppIconIdentifier& choice, std::string_view source) override {
    icons.push_back(choice.rawValue + " " + std::string(source));
  }
  void applicationDidBecomeActive() override { calls.push_back("became active"); }
  void handleLaunchDeepLink(const LumaroDeepLinkRequest& request) override {
    calls.push_back("deep link " + request.source.value_or("none"));
  }

  bool softwareVoice = false;
  std::vector<std::string> calls;
  std::vector<std::string> icons;
  int menuRefreshes = 0;
  std::vector<StatusItemPresentation> presentations;
};

// The copies a test lists, with the activations they received (or, for copies that cannot be
// reached, were refused) and the steps of the launch in order.
class FakeRunningCopies final : public RunningCopies {
 public:
  struct Record {
    std::vector<RunningCopy> copies{};
    std::vector<std::int32_t> unreachable{};
    std::vector<std::string> activations{};
    bool registered = false;
    std::vector<std::string> steps{};
  };
  explicit FakeRunningCopies(Record& record) : record_(record) {}
  void registerLaunch() override { record_.registered = true; }
  std::vector<RunningCopy> runningCopies() override { return record_.copies; }
  bool activate(const RunningCopy& copy, const std::vector<std::string>& items) override {
    const bool reachable = std::find(record_.unreachable.begin(), record_.unreachable.end(),
                                     copy.processIdentifier) == record_.unreachable.end();
    std::string line = std::to_string(copy.processIdentifier);
    for (const auto& item : items) {
      line += " " + item;
    }
    record_.activations.push_back(line + (reachable ? "" : " (unreachable)"));
    return reachable;
  }
  void startListening() override { record_.steps.push_back("listening"); }
  void announceFinishedLaunching(lumaro::MainQueue&, ActivationHandler) override {
    record_.steps.push_back("finished launching");
  }

 private:
  Record& record_;
};

}  // namespace kestrune::test
