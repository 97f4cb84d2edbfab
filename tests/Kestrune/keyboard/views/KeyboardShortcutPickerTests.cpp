// The shortcut picker on Qt's offscreen platform, clicked as the pointer would: what reaches
// the owner, which toggles show on and which choices show selected; and renders of both modes,
// light and dark, compared with their reviewed references (references/, refreshed by
// scripts/refresh-render-references.sh) and kept under the build folder (renders/keyboard/).

#include "Kestrune/keyboard/views/KeyboardShortcutPicker.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWindow>
#include <memory>

#include "Kestrune/theme/K4T4TTheme.h"
#include "ViewKit/Annotations.h"
#include "ViewKit/Environment.h"
#include "ViewKit/Render.h"
#include "ViewKit/Symbols.h"
#include "tests/support/QtReferenceImage.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/TestTextTable.h"

namespace kestrune {
namespace {

using lumaro::viewkit::Appearance;

const CustomKeyboardShortcut kPickerViewCommandShiftZ{6, 0x120000, "Z"};

test::TestTextTable pickerViewTexts() {
  return {
      {"shortcut.picker.selection_method", "Selection Method"},
      {"shortcut.picker.mode.presets", "Common Shortcuts"},
      {"shortcut.picker.mode.keyboard", "Keyboard"},
      {"shortcut.picker.presets.help", "Choose a common shortcut for this button."},
      {"shortcut.picker.modifiers.title", "Modifiers"},
      {"shortcut.picker.modifiers.help", "Switch modifiers on, then click a key below."},
      {"shortcut.picker.keyboard.main", "Main Keys"},
      {"shortcut.picker.keyboard.navigation", "Navigation"},
      {"shortcut.picker.keyboard.extended_functions", "Extended Function Keys"},
      {"shortcut.picker.keyboard.number_pad", "Number Pad"},
      {"shortcut.picker.keyboard.key_accessibility", "Key %@"},
      {"shortcut.picker.standalone_modifiers.title", "Modifier Keys Alone"},
      {"shortcut.picker.standalone_modifiers.help",
       "Use one modifier key on its own as the shortcut."},
      {"shortcut.modifier.command", "Command"},
      {"shortcut.modifier.control", "Control"},
      {"shortcut.modifier.function", "Fn"},
      {"shortcut.modifier.option", "Option"},
      {"shortcut.modifier.shift", "Shift"},
      {"shortcut.standalone_modifier.left_command", "Left Command"},
  };
}

// A picker shown off screen at a width that fits the main keys, recording what it sends.
class KeyboardShortcutPickerTests : public ::testing::Test {
 protected:
  void open(std::optional<CustomKeyboardShortcut> shortcut, bool keyboard,
            Appearance appearance = Appearance::light) {
    picker_ = std::make_unique<KeyboardShortcutPicker>(
        shortcut, keyboard,
        [this](const CustomKeyboardShortcut& chosen) { sent_.push_back(chosen); }, texts_,
        lumaro::platform::Locale{"en"});
    picker_->resize(640, 400);
    lumaro::viewkit::setEnvironment(picker_.get(), {appearance, K4T4TTheme::accent, false});
    picker_->show();
    QApplication::processEvents();
    picker_->resize(640, picker_->heightForWidth(640));
    QApplication::processEvents();
  }

  QWidget* part(const char* name) const {
    auto* found = picker_->findChild<QWidget*>(QString::fromUtf8(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
  }

  void click(const char* name) {
    QWidget* widget = part(name);
    ASSERT_NE(widget, nullptr);
    ASSERT_TRUE(widget->isVisible()) << name;
    QWidget* window = widget->window();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      widget->mapTo(window, widget->rect().center()));
    QApplication::processEvents();
  }

  bool selected(const char* name) const {
    return lumaro::viewkit::isAccessibilitySelected(part(name));
  }

  test::TestTextTable texts_ = pickerViewTexts();
  std::unique_ptr<KeyboardShortcutPicker> picker_;
  std::vector<CustomKeyboardShortcut> sent_;
};

TEST_F(KeyboardShortcutPickerTests, ModifierTogglesShapeTheNextKeys) {
  open(std::nullopt, true);
  EXPECT_FALSE(part("presetGrid")->isVisible());
  click("modifier.command");
  click("modifier.shift");
  click("modifier.shift");  // on and off again: nothing is sent
  EXPECT_TRUE(sent_.empty());
  EXPECT_TRUE(selected("modifier.command"));
  click("key.c");
  click("key.v");
  EXPECT_EQ(sent_, (std::vector<CustomKeyboardShortcut>{{8, 0x100000, "C"}, {9, 0x100000, "V"}}));

  sent_.clear();
  click("modifier.command");
  click("modifier.function");
  click("key.arrow_left");
  click("key.f1");
  EXPECT_EQ(sent_, (std::vector<CustomKeyboardShortcut>{{123, 0, "←"}, {122, 0x800000, "F1"}}));
  EXPECT_EQ(lumaro::viewkit::accessibilityLabel(part("key.space")).toStdString(),
            "Key " + lumaro::viewkit::plainToolTip(part("key.space")).toStdString());
}

TEST_F(KeyboardShortcutPickerTests, ChoicesShowTheCurrentShortcut) {
  open(kPickerViewCommandShiftZ, false);
  EXPECT_TRUE(selected("preset.redo"));
  EXPECT_FALSE(selected("preset.undo"));
  EXPECT_FALSE(part("standardKeyboard")->isVisible());

  // The mode changes, the toggles stay as the current shortcut set them.
  click("mode.keyboard");
  EXPECT_TRUE(part("standardKeyboard")->isVisible());
  EXPECT_TRUE(selected("modifier.command"));
  EXPECT_TRUE(selected("modifier.shift"));
  EXPECT_TRUE(selected("key.z"));
  // A toggle moves the highlight off the key until it is clicked again.
  click("modifier.option");
  EXPECT_FALSE(selected("key.z"));

  // The same shortcut passed in again keeps the toggles; another one resets them.
  picker_->setShortcut(kPickerViewCommandShiftZ);
  EXPECT_TRUE(selected("modifier.option"));
  picker_->setShortcut(CustomKeyboardShortcut{8, 0x100010, "C"});
  EXPECT_FALSE(selected("modifier.option"));
  EXPECT_TRUE(selected("modifier.command"));
  EXPECT_FALSE(selected("key.c"));  // the right-side bit keeps the key unselected
  EXPECT_TRUE(sent_.empty());
}

TEST_F(KeyboardShortcutPickerTests, PresetsAndStandaloneKeysSetTheToggles) {
  open(std::nullopt, false);
  click("preset.lock_screen");
  ASSERT_EQ(sent_.size(), 1u);
  EXPECT_EQ(sent_[0], (CustomKeyboardShortcut{12, 0x140000, "Q"}));
  click("mode.keyboard");
  EXPECT_TRUE(selected("modifier.control"));
  EXPECT_TRUE(selected("modifier.command"));
  click("standalone.left_command");
  EXPECT_EQ(sent_.back(), shortcut(StandaloneKeyboardModifier::leftCommand));
  EXPECT_FALSE(selected("modifier.control"));
  EXPECT_FALSE(selected("modifier.command"));

  // With the choice passed back it shows selected, named by its own words.
  picker_->setShortcut(sent_.back());
  EXPECT_TRUE(selected("standalone.left_command"));
  EXPECT_EQ(lumaro::viewkit::plainToolTip(part("standalone.left_command")).toStdString(),
            "Left Command");
  EXPECT_TRUE(lumaro::viewkit::hasSymbol(kPickerSelectedSymbol));
  EXPECT_TRUE(lumaro::viewkit::hasSymbol(kPickerUnselectedSymbol));
}

TEST_F(KeyboardShortcutPickerTests, RendersBothModesInBothAppearances) {
  const std::filesystem::path renders = lumaro::test::pathFromTestEnvironment("LUMARO_RENDER_DIR");
  std::filesystem::create_directories(renders);
  for (const bool keyboard : {false, true}) {
    for (const auto appearance : {Appearance::light, Appearance::dark}) {
      const std::string name = std::string("picker-") + (keyboard ? "keyboard" : "presets") +
                               (appearance == Appearance::dark ? "-dark" : "-light");
      SCOPED_TRACE(name);
      open(kPickerViewCommandShiftZ, keyboard, appearance);
      const QColor background =
          appearance == Appearance::dark ? QColor(30, 30, 30) : QColor(246, 246, 246);
      const QImage image = lumaro::viewkit::renderWidget(picker_.get(), 1.0, background);
      lumaro::test::expectMatchesReferenceImage(
          image, "tests/Kestrune/keyboard/views/references/" + name + ".png", renders);
    }
  }
}

}  // namespace
}  // namespace kestrune
