// Renders one view with given inputs off screen into a PNG file, for review and for the
// screenshot modes built on it.
//
//     lumaro_render_view card [--status <raw>] [--battery <percent>] [--power <state>]
//                             [--selected] [--enable <title>] [--connection <title>]
//                             [--model-name <text>] [--system-name <text>] [common] --out <png>
//     lumaro_render_view canvas [--width <points>] [--model <raw>] [--selected <button>]
//                               [--active <button,…>] [--reserved <button,…>] [--voice]
//                               [common] --out <png>
//     common: [--dark] [--scale <n>] [--language en|zh-Hans] [--resources <folder>]
//
// The resources default to Kestrune/resources under the current folder (the repository root).

#include <QApplication>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "Foundation/dispatch/VirtualMainQueue.h"
#include "Kestrune/localization/TextLookup.h"
#include "Kestrune/remote_profiles/views/MappingRemotePhoto.h"
#include "Kestrune/remote_profiles/views/RemoteProfileViewSnapshots.h"
#include "Kestrune/settings_window/SettingsVisualRenderingPolicy.h"
#include "Platform/bundle/ResourceBundle.h"
#include "ViewKit/Render.h"

namespace {

using namespace kestrune;

// Texts from the string table of one language of the resource folder, falling back to English.
class BundleTexts final : public TextLookup {
 public:
  BundleTexts(const lumaro::platform::ResourceBundle& bundle, const std::string& language)
      : bundle_(bundle), language_(language) {}

  std::string text(std::string_view key) const override {
    for (const std::string& language : {language_, std::string("en")}) {
      if (auto folder = bundle_.pathForResource(language, "lproj")) {
        if (auto table = bundle_.openBundle(*folder)) {
          std::string value = table->localizedString(key, std::nullopt, "Localizable");
          if (value != key) {
            return value;
          }
        }
      }
    }
    return std::string(key);
  }

 private:
  lumaro::platform::ResourceBundle bundle_;
  std::string language_;
};

// The canvas's texts for a look at its layout: the OK key's name on every single click, a dash
// elsewhere, every hold once, every binding the base mapping's.
class SampleCanvasSource final : public RemoteMappingCanvasSource {
 public:
  explicit SampleCanvasSource(const TextLookup& texts) : texts_(texts) {}

  std::string actionSummary(RemoteButton, ButtonTrigger trigger) const override {
    return trigger == ButtonTrigger::singleClick ? texts_.text("remote.button.full.ok")
                                                 : std::string("\u2014");
  }
  std::string holdSummary(RemoteButton) const override {
    return texts_.text("button_mapping.hold_mode.once");
  }
  std::string actionDetail(RemoteButton, ButtonTrigger) const override { return {}; }
  RemoteMappingActionSource actionSource(RemoteButton, ButtonTrigger) const override {
    return RemoteMappingActionSource::base;
  }

 private:
  const TextLookup& texts_;
};

struct Arguments {
  std::string view;
  std::map<std::string, std::string> options;
  std::vector<std::string> flags;

  std::optional<std::string> option(const std::string& name) const {
    auto found = options.find(name);
    return found == options.end() ? std::nullopt : std::optional(found->second);
  }
  bool flag(const std::string& name) const {
    return std::find(flags.begin(), flags.end(), name) != flags.end();
  }
};

std::optional<Arguments> parse(int argc, char** argv) {
  if (argc < 2) {
    return std::nullopt;
  }
  static const std::vector<std::string> kFlags = {"--selected", "--dark", "--voice"};
  Arguments arguments;
  arguments.view = argv[1];
  for (int i = 2; i < argc; ++i) {
    const std::string name = argv[i];
    const bool isFlag = std::find(kFlags.begin(), kFlags.end(), name) != kFlags.end();
    if (isFlag && !(arguments.view == "canvas" && name == "--selected")) {
      arguments.flags.push_back(name);
    } else if (i + 1 < argc) {
      arguments.options[name] = argv[++i];
    } else {
      return std::nullopt;
    }
  }
  return arguments;
}

template <typename E>
std::optional<E> fromRaw(const std::optional<std::string>& text) {
  return text ? lumaro::fromRaw<E>(*text) : std::nullopt;
}

std::set<RemoteButton> buttons(const std::optional<std::string>& list) {
  std::set<RemoteButton> result;
  std::stringstream stream(list.value_or(""));
  std::string item;
  while (std::getline(stream, item, ',')) {
    if (auto button = lumaro::fromRaw<RemoteButton>(item)) {
      result.insert(*button);
    }
  }
  return result;
}

std::optional<RemotePowerState> powerState(const std::optional<std::string>& text) {
  if (!text) {
    return std::nullopt;
  }
  if (*text == "charging")
    return RemotePowerState::charging;
  if (*text == "external")
    return RemotePowerState::externalPower;
  if (*text == "battery")
    return RemotePowerState::onBattery;
  return RemotePowerState::unknown;
}

}  // namespace

int main(int argc, char** argv) {
  const auto arguments = parse(argc, argv);
  if (!arguments || !arguments->option("--out") ||
      (arguments->view != "card" && arguments->view != "canvas")) {
    std::fprintf(stderr, "usage: %s card|canvas [options] --out <png>\n", argv[0]);
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  QApplication application(argc, argv);

  const std::filesystem::path resources =
      arguments->option("--resources").value_or("Kestrune/resources");
  const auto bundle = lumaro::platform::ResourceBundle::open(resources);
  if (!bundle) {
    std::fprintf(stderr, "no resource folder at %s\n", resources.c_str());
    return 1;
  }
  const BundleTexts texts(*bundle, arguments->option("--language").value_or("en"));
  SnapshotStyle style;
  style.appearance = arguments->flag("--dark") ? lumaro::viewkit::Appearance::dark
                                               : lumaro::viewkit::Appearance::light;
  style.scale = std::stod(arguments->option("--scale").value_or("2"));

  QImage image;
  lumaro::VirtualMainQueue queue;
  if (arguments->view == "card") {
    RemoteDeviceCardInputs in;
    in.modelName = arguments->option("--model-name").value_or("Xiaomi Voice Remote (RC003)");
    in.systemName = arguments->option("--system-name").value_or("Living room remote");
    in.status = fromRaw<RemoteDeviceCardStatus>(arguments->option("--status"))
                    .value_or(RemoteDeviceCardStatus::connected);
    if (auto level = arguments->option("--battery")) {
      in.batteryLevel = std::stoi(*level);
    }
    in.powerState = powerState(arguments->option("--power"));
    in.showsBattery = true;
    in.selected = arguments->flag("--selected");
    in.enableTitle = arguments->option("--enable");
    in.connectionTitle = arguments->option("--connection");
    const SettingsVisualRenderingPolicy policy({}, false);
    image = renderDeviceCard(in, queue, texts, policy, style);
  } else {
    RemoteButton selected =
        fromRaw<RemoteButton>(arguments->option("--selected")).value_or(RemoteButton::ok);
    RemoteMappingCanvasInputs in;
    in.selectedButton = lumaro::viewkit::Binding<RemoteButton>::over(selected);
    in.activeButtons = buttons(arguments->option("--active"));
    in.reservedButtons = buttons(arguments->option("--reserved"));
    in.voiceActive = arguments->flag("--voice");
    in.remoteModel = fromRaw<XiaomiRemoteModel>(arguments->option("--model"));
    const SampleCanvasSource source(texts);
    MappingRemoteImageResource images([bundle] { return *bundle; });
    image = renderMappingCanvas(in, source, std::stod(arguments->option("--width").value_or("860")),
                                images, texts, style);
  }
  const std::filesystem::path out = *arguments->option("--out");
  if (!lumaro::viewkit::writePng(image, out)) {
    std::fprintf(stderr, "cannot write %s\n", out.c_str());
    return 1;
  }
  std::printf("%s\n", out.c_str());
  return 0;
}
