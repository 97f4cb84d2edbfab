#pragma once

// What every pasteboard does, as a typed suite. A test binary includes this header in one source
// file and instantiates the suite for its backends:
//     INSTANTIATE_TYPED_TEST_SUITE_P(Name, PasteboardContract, testing::Types<SomePasteboard>);
// Each backend type is default-constructible on the test's main thread.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "Platform/pasteboard/Pasteboard.h"

namespace lumaro::test {

template <class Backend>
class PasteboardContract : public testing::Test {
 protected:
  Backend pasteboard;
};

TYPED_TEST_SUITE_P(PasteboardContract);

// Several lines of text in two scripts, as the diagnostic report holds them.
inline const std::string kPasteboardReport =
    "Lumaro first-use diagnostics\ndiagnostic_schema=3\napp_language=zh-Hans\n"
    "remote_name=客厅遥控器 \u2014 tab\there\n- 2026-03-01T08:14:02Z entered step=welcome";

TYPED_TEST_P(PasteboardContract, TextPutOnItIsReadBackWhole) {
  lumaro::platform::Pasteboard& pasteboard = this->pasteboard;
  pasteboard.clear();
  EXPECT_TRUE(pasteboard.putPlainText(kPasteboardReport));
  EXPECT_EQ(pasteboard.plainText(), std::optional<std::string>(kPasteboardReport));
}

TYPED_TEST_P(PasteboardContract, APutReplacesTheTextAndAClearEmptiesIt) {
  lumaro::platform::Pasteboard& pasteboard = this->pasteboard;
  ASSERT_TRUE(pasteboard.putPlainText("first"));
  ASSERT_TRUE(pasteboard.putPlainText("second"));
  EXPECT_EQ(pasteboard.plainText(), std::optional<std::string>("second"));
  pasteboard.clear();
  EXPECT_EQ(pasteboard.plainText(), std::nullopt);
  // Clearing an empty pasteboard is harmless.
  pasteboard.clear();
  EXPECT_EQ(pasteboard.plainText(), std::nullopt);
}

REGISTER_TYPED_TEST_SUITE_P(PasteboardContract, TextPutOnItIsReadBackWhole,
                            APutReplacesTheTextAndAClearEmptiesIt);

}  // namespace lumaro::test
