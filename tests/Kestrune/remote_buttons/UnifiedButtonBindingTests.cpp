#include "Kestrune/remote_buttons/UnifiedButtonBinding.h"

#include <gtest/gtest.h>

#include <vector>

#include "Foundation/json/JsonText.h"

namespace kestrune {
namespace {

using lumaro::json::DecodeErrorKind;

const lumaro::Uuid kRemote = *lumaro::Uuid::parse("5C3E0A9B-7D21-4F6A-8B3C-2E1D0F9A8B7C");

TEST(UnifiedButtonBinding, JsonForms) {
  const UnifiedButtonBinding bound{
      kRemote, RemoteButton::volumeUp, ButtonTrigger::longPress,
      ConfiguredButtonAction{ButtonAction::combinationAction, std::nullopt, std::nullopt, "m"}};
  auto text = lumaro::json::encodeText(bound);
  ASSERT_TRUE(text);
  EXPECT_EQ(*text,
            R"({"remoteProfileID":"5C3E0A9B-7D21-4F6A-8B3C-2E1D0F9A8B7C","button":"volume_up",)"
            R"("trigger":"longPress","configured":{"action":"combinationAction","macroID":"m"}})");
  EXPECT_EQ(*lumaro::json::decodeText<UnifiedButtonBinding>(*text), bound);

  for (const char* profile : {"", R"("remoteProfileID":null,)"}) {
    SCOPED_TRACE(profile);
    auto unbound = lumaro::json::decodeText<UnifiedButtonBinding>(
        std::string("{") + profile +
        R"("button":"ok","trigger":"singleClick","configured":{"action":"returnKey"},"note":1})");
    ASSERT_TRUE(unbound) << unbound.error().description();
    EXPECT_EQ(unbound->remoteProfileID, std::nullopt);
    EXPECT_EQ(*lumaro::json::encodeText(*unbound),
              R"({"button":"ok","trigger":"singleClick","configured":{"action":"returnKey"}})");
  }
}

TEST(UnifiedButtonBinding, ABadBindingFailsItsList) {
  const char* good = R"({"button":"ok","trigger":"singleClick","configured":{"action":"escape"}})";
  struct Case {
    const char* name;
    const char* binding;
    DecodeErrorKind kind;
    const char* path;
  };
  const Case cases[] = {
      {"no configured action", R"({"button":"ok","trigger":"singleClick"})",
       DecodeErrorKind::keyNotFound, "[1]"},
      {"unknown button",
       R"({"button":"OK","trigger":"singleClick","configured":{"action":"escape"}})",
       DecodeErrorKind::dataCorrupted, "[1].button"},
      {"unknown trigger",
       R"({"button":"ok","trigger":"tripleClick","configured":{"action":"escape"}})",
       DecodeErrorKind::dataCorrupted, "[1].trigger"},
      {"unknown action",
       R"({"button":"ok","trigger":"singleClick","configured":{"action":"nothing"}})",
       DecodeErrorKind::dataCorrupted, "[1].configured.action"},
      {"malformed profile",
       R"({"remoteProfileID":"","button":"ok","trigger":"singleClick","configured":{"action":"escape"}})",
       DecodeErrorKind::dataCorrupted, "[1].remoteProfileID"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto list = lumaro::json::decodeText<std::vector<UnifiedButtonBinding>>(
        std::string("[") + good + "," + c.binding + "]");
    ASSERT_FALSE(list);
    EXPECT_EQ(list.error().kind, c.kind) << list.error().description();
    EXPECT_EQ(list.error().codingPath, c.path);
  }
}

TEST(UnifiedButtonBinding, EqualityComparesEveryField) {
  UnifiedButtonBinding base{std::nullopt, RemoteButton::ok, ButtonTrigger::doubleClick,
                            ConfiguredButtonAction::disabled()};
  base.configured.action = ButtonAction::escape;
  auto otherAction = base;
  otherAction.configured.action = ButtonAction::returnKey;
  auto otherProfile = base;
  otherProfile.remoteProfileID = kRemote;
  auto otherTrigger = base;
  otherTrigger.trigger = ButtonTrigger::longPress;
  for (const auto* other : {&otherAction, &otherProfile, &otherTrigger}) {
    EXPECT_NE(*other, base);
  }
}

TEST(ProfileMacroTitle, Resolve) {
  const std::vector<ButtonLibraryAction> one{{"a", "A", 2}};
  const std::vector<ButtonLibraryAction> twice{{"a", "First", 1}, {"a", "Second", 3}};
  const std::vector<ButtonLibraryAction> empty;
  struct Case {
    const char* name;
    std::optional<std::string> macroID;
    const std::vector<ButtonLibraryAction>* library;
    const char* title;
  };
  const Case cases[] = {
      {"no identifier", std::nullopt, &one, "Unavailable"},
      {"found", "a", &one, "A"},
      {"not found", "b", &one, "Unavailable"},
      {"case matters", "A", &one, "Unavailable"},
      {"first entry wins", "a", &twice, "First"},
      {"empty library", "a", &empty, "Unavailable"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ProfileMacroTitle::resolve(c.macroID, *c.library, "Unavailable"), c.title);
  }
}

}  // namespace
}  // namespace kestrune
