// The string tables against the code: both tables hold every key the code looks up, with the
// same placeholders in both languages. Keys appear in the code in two ways:
// - literally, as the first argument of a lookup: text("…"), formatted("…", …) or
//   LocalizedMessage{"…", …} — found by scanning the sources under Kestrune/ and the web
//   remote's views under LumaroMacRemoteUI/;
// - formed at run time from a prefix and a raw value, or picked from a table of keys — found
//   by running each module's display functions over every case with a recording lookup.
//   A module that forms keys adds its functions to formedKeys() below.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "Foundation/EnumTable.h"
#include "Foundation/files/Files.h"
#include "Kestrune/audio/MacMicrophoneSessionState.h"
#include "Kestrune/bluetooth_bridge/BluetoothBridgeState.h"
#include "Kestrune/chromecast/ChromecastLinkStatus.h"
#include "Kestrune/chromecast/ChromecastRemoteControl.h"
#include "Kestrune/keyboard/CustomKeyboardShortcut.h"
#include "Kestrune/keyboard/KeyboardModifiers.h"
#include "Kestrune/keyboard/ModifierFlags.h"
#include "Kestrune/localization/LocalizedFormat.h"
#include "Kestrune/localization/TextLookup.h"
#include "Kestrune/remote_buttons/ButtonAction.h"
#include "Kestrune/remote_buttons/RemoteButton.h"
#include "Kestrune/remote_buttons/RemoteButtonHoldMode.h"
#include "Kestrune/remote_buttons/RemoteButtonInteractionSnapshot.h"
#include "Kestrune/remote_profiles/RemoteConnectionRecovery.h"
#include "Kestrune/remote_profiles/RemoteDeviceCardStatus.h"
#include "Kestrune/remote_profiles/XiaomiRemoteModel.h"
#include "Kestrune/voice_session/VoiceKeyMode.h"
#include "tests/support/StringTables.h"
#include "tests/support/TemporaryFolder.h"

namespace kestrune {
namespace {

namespace fs = std::filesystem;
using Table = test::StringTable;

using test::readStringTable;
using test::RecordingTextLookup;
using test::resourcesFolder;

std::set<std::string> formedKeys() {
  RecordingTextLookup texts;
  for (auto button : lumaro::allCases<RemoteButton>()) {
    displayName(button, texts);
  }
  for (auto action : lumaro::allCases<ButtonAction>()) {
    displayName(action, texts);
    detailedDisplayName(action, texts);
  }
  for (auto mode : lumaro::allCases<RemoteButtonHoldMode>()) {
    texts.text(localizationKey(mode));
  }
  // One snapshot per reason a hold mode can be unavailable.
  struct ReasonCase {
    std::optional<RemoteButtonHoldMode> mode;
    bool allowsKeyHold;
  };
  for (const auto& reason :
       {ReasonCase{std::nullopt, true}, ReasonCase{RemoteButtonHoldMode::singleHold, false},
        ReasonCase{RemoteButtonHoldMode::repeatLong, true},
        ReasonCase{RemoteButtonHoldMode::repeatSingle, true},
        ReasonCase{RemoteButtonHoldMode::singleHold, true},
        ReasonCase{RemoteButtonHoldMode::longHold, true}}) {
    RemoteButtonInteractionSnapshot snapshot;
    snapshot.mode = reason.mode;
    snapshot.allowsKeyHold = reason.allowsKeyHold;
    snapshot.settings.doubleClickMilliseconds = 300;
    if (auto key = snapshot.unavailableReason()) {
      texts.text(*key);
    }
  }
  for (auto modifier : lumaro::allCases<KeyboardShortcutModifier>()) {
    displayName(modifier, texts);
  }
  for (auto modifier : lumaro::allCases<StandaloneKeyboardModifier>()) {
    displayName(modifier, texts);
  }
  for (auto model : lumaro::allCases<XiaomiRemoteModel>()) {
    displayName(model, texts);
  }
  for (auto status : lumaro::allCases<RemoteDeviceCardStatus>()) {
    texts.text(localizationKey(status));
    // The card's detail for the accessibility label.
    texts.text("remote.card.detail." + std::string(lumaro::toRaw(status)));
  }
  for (auto status : lumaro::allCases<RemoteConnectionRecoveryStatus>()) {
    texts.text(message(status).key);
  }
  using Bridge = BluetoothBridgeState;
  for (const Bridge& state : {Bridge(Bridge::Ready{"MI RC"}), Bridge(Bridge::Stopped{}),
                              Bridge(Bridge::Scanning{}), Bridge(Bridge::Connecting{}),
                              Bridge(Bridge::Discovering{}), Bridge(Bridge::Reconnecting{})}) {
    texts.text(state.message().key);
  }
  using Link = ChromecastLinkStatus;
  for (const Link& status :
       {Link(Link::Unsupported{"invalid_capabilities"}), Link(Link::Connected{"Chromecast Remote"}),
        Link(Link::Unavailable{}), Link(Link::Disabled{}), Link(Link::Searching{}),
        Link(Link::Connecting{}), Link(Link::Unauthorized{}), Link(Link::Disconnected{})}) {
    texts.text(status.localizationKey());
  }
  // The voice button's status: the key mode's raw value with the mapping's or the key's state,
  // and the states without a mode.
  for (auto mode : lumaro::allCases<VoiceKeyMode>()) {
    texts.text(localizationKey(mode));
    for (const char* state : {"_enabled", "_pressed", "_released"}) {
      texts.text("voice_button.status." + std::string(lumaro::toRaw(mode)) + state);
    }
  }
  for (const char* key :
       {"voice_button.status.waiting", "voice_button.status.input_ready",
        "voice_button.status.waiting_for_input", "voice_button.status.input_unavailable"}) {
    texts.text(key);
  }
  for (const auto& state :
       {MacMicrophoneSessionState::idle(), MacMicrophoneSessionState::armed(),
        MacMicrophoneSessionState::preparing(), MacMicrophoneSessionState::recording(),
        MacMicrophoneSessionState::stopping()}) {
    texts.text(state.statusKey());
  }
  for (auto failure : lumaro::allCases<MacMicrophoneFailure>()) {
    texts.text(MacMicrophoneSessionState::failed(failure).statusKey());
  }
  // What a control the system keeps does, on the Chromecast mapping page.
  for (auto control : lumaro::allCases<ChromecastRemoteControl>()) {
    texts.text(systemReservedSummaryKey(control));
  }
  // The shortcut picker's segments: "shortcut.picker.mode." and the mode's raw value.
  for (const char* mode : {"presets", "keyboard"}) {
    texts.text(std::string("shortcut.picker.mode.") + mode);
  }
  const ModifierFlags flagSets[] = {
      {},
      ModifierFlags::leftCommand | ModifierFlags::command | ModifierFlags::leftShift |
          ModifierFlags::shift | ModifierFlags::function,
      ModifierFlags::rightOption | ModifierFlags::option | ModifierFlags::rightControl |
          ModifierFlags::control,
  };
  for (int keyCode = 0; keyCode < 128; ++keyCode) {
    for (auto flags : flagSets) {
      for (const char* label : {"", "Key Code 1", "键码 1", "A"}) {
        const CustomKeyboardShortcut shortcut{static_cast<std::uint16_t>(keyCode), flags.rawValue,
                                              label};
        shortcut.displayName(texts);
        shortcut.visualDisplayName(texts);
        shortcut.detailedDisplayName(texts);
      }
    }
  }
  return texts.keys;
}

struct LiteralKeys {
  std::set<std::string> all;
  std::set<std::string> messages;  // used through LocalizedMessage: text arguments only
};

LiteralKeys literalKeys() {
  static const std::regex lookup(
      R"re(\b(text|formatted|LocalizedMessage)\s*[({]\s*"([a-z0-9_]+(?:\.[a-z0-9_]+)+)")re");
  LiteralKeys keys;
  for (const char* folder : {"Kestrune", "LumaroMacRemoteUI"}) {
    for (const auto& entry :
         fs::recursive_directory_iterator(lumaro::test::sourceRoot() / folder)) {
      const auto extension = entry.path().extension();
      if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h")) {
        continue;
      }
      std::ifstream file(entry.path());
      std::stringstream contents;
      contents << file.rdbuf();
      const std::string source = contents.str();
      for (std::sregex_iterator match(source.begin(), source.end(), lookup), end; match != end;
           ++match) {
        keys.all.insert((*match)[2]);
        if ((*match)[1] == "LocalizedMessage") {
          keys.messages.insert((*match)[2]);
        }
      }
    }
  }
  return keys;
}

// The placeholders by argument, so that numbered reorderings agree with each other.
std::optional<std::set<std::pair<int, PlaceholderKind>>> normalizedPlaceholders(
    std::string_view text) {
  auto placeholders = formatPlaceholders(text);
  if (!placeholders) {
    return std::nullopt;
  }
  std::set<std::pair<int, PlaceholderKind>> result;
  for (const auto& placeholder : *placeholders) {
    result.emplace(placeholder.argument, placeholder.kind);
  }
  return result;
}

class StringTables : public ::testing::Test {
 protected:
  Table english = test::englishStringTable();
  Table chinese = test::chineseStringTable();
};

TEST_F(StringTables, HoldEveryKeyTheCodeLooksUp) {
  const LiteralKeys literals = literalKeys();
  // The scan must see the lookups the code is known to make.
  ASSERT_TRUE(literals.all.contains("keyboard.key_code"));
  ASSERT_TRUE(literals.all.contains("keyboard.modifier.left"));
  ASSERT_TRUE(literals.all.contains("connection.web.unavailable_help"));
  const std::set<std::string> formed = formedKeys();
  ASSERT_TRUE(formed.contains("remote.button.full.volume_up"));

  std::set<std::string> used = literals.all;
  used.insert(formed.begin(), formed.end());
  for (const auto& key : used) {
    EXPECT_TRUE(english.contains(key)) << "missing from en: " << key;
    EXPECT_TRUE(chinese.contains(key)) << "missing from zh-Hans: " << key;
  }
  for (const auto& key : literals.messages) {
    auto placeholders = normalizedPlaceholders(english[key]);
    ASSERT_TRUE(placeholders) << key;
    for (const auto& [argument, kind] : *placeholders) {
      EXPECT_EQ(kind, PlaceholderKind::text) << key << " is shown through a message";
    }
  }
}

TEST_F(StringTables, HoldTheSameKeysWithTheSamePlaceholders) {
  for (const auto& [key, text] : english) {
    EXPECT_TRUE(chinese.contains(key)) << "only in en: " << key;
  }
  for (const auto& [key, text] : chinese) {
    auto found = english.find(key);
    if (found == english.end()) {
      ADD_FAILURE() << "only in zh-Hans: " << key;
      continue;
    }
    auto englishPlaceholders = normalizedPlaceholders(found->second);
    auto chinesePlaceholders = normalizedPlaceholders(text);
    EXPECT_TRUE(englishPlaceholders) << "malformed placeholder in en: " << key;
    EXPECT_TRUE(chinesePlaceholders) << "malformed placeholder in zh-Hans: " << key;
    EXPECT_EQ(englishPlaceholders, chinesePlaceholders) << key;
    EXPECT_FALSE(text.empty()) << key;
  }
}

// The one-command step that folds a TSV file of new keys into both tables.
class AddLocalizationKeys : public ::testing::Test {
 protected:
  AddLocalizationKeys() {
    for (const char* language : {"en.lproj", "zh-Hans.lproj"}) {
      fs::create_directories(folder / language);
      fs::copy_file(resourcesFolder() / language / "Localizable.strings",
                    folder / language / "Localizable.strings");
    }
  }

  int run(const std::string& tsvText, const std::string& options = "") {
    std::ofstream(folder / "keys.tsv") << tsvText;
    const std::string command =
        "/usr/bin/python3 '" +
        (lumaro::test::sourceRoot() / "scripts/add_localization_keys.py").string() +
        "' --resources '" + folder.path().string() + "' " + options + " '" +
        (folder / "keys.tsv").string() + "' >/dev/null 2>&1";
    return std::system(command.c_str());
  }

  lumaro::test::TemporaryFolder folder;
};

TEST_F(AddLocalizationKeys, MergesATsvFileIntoBothTables) {
  const Table before = readStringTable(folder / "en.lproj/Localizable.strings");
  ASSERT_EQ(run("# new keys\n"
                "test.added\tAdded %@ & <more>\t已添加 %@ & <更多>\n"
                "\n"
                "remote.button.full.power\tPower\t电源\n"),
            0);
  const Table english = readStringTable(folder / "en.lproj/Localizable.strings");
  const Table chinese = readStringTable(folder / "zh-Hans.lproj/Localizable.strings");
  EXPECT_EQ(english.at("test.added"), "Added %@ & <more>");
  EXPECT_EQ(chinese.at("test.added"), "已添加 %@ & <更多>");
  EXPECT_EQ(english.size(), before.size() + 1);
  EXPECT_FALSE(fs::exists(folder / "keys.tsv"));
}

TEST_F(AddLocalizationKeys, WritesNothingWhenACheckFails) {
  const auto original = lumaro::readFile(folder / "en.lproj/Localizable.strings");
  const char* bad[] = {
      "remote.button.full.power\tOn/Off\t电源\n",       // a different text for a kept key
      "test.placeholders\tAdded %@\t已添加\n",          // placeholders disagree
      "test.columns\tOnly English\n",                   // a column missing
      "test.fine\tFine\t好\ntest.malformed\t%y\t%y\n",  // an unknown directive
  };
  for (const char* tsv : bad) {
    SCOPED_TRACE(tsv);
    EXPECT_NE(run(tsv), 0);
    EXPECT_EQ(lumaro::readFile(folder / "en.lproj/Localizable.strings"), original);
    EXPECT_TRUE(fs::exists(folder / "keys.tsv"));
  }
  EXPECT_EQ(run("remote.button.full.power\tOn/Off\t开关\n", "--replace --keep"), 0);
  EXPECT_EQ(
      readStringTable(folder / "zh-Hans.lproj/Localizable.strings").at("remote.button.full.power"),
      "开关");
  EXPECT_TRUE(fs::exists(folder / "keys.tsv"));
}

}  // namespace
}  // namespace kestrune
