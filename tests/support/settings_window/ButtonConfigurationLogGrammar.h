#pragma once

// The grammar of the mapping page's "BUTTON CONFIGURATION" log lines, a Python program written
// apart from the code that writes them
// (tests/Kestrune/settings_window/button_configuration_log_grammar.py), run over a test's lines.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/ToolOutput.h"

namespace kestrune::test {

// The grammar's verdict on the "BUTTON CONFIGURATION" lines among `lines`, taken in order:
// "matched <n>\n" when all n fit, else each line that does not with the reason.
inline std::string buttonConfigurationGrammarVerdict(const std::vector<std::string>& lines) {
  return lumaro::test::pythonOutputOverLines(
      "tests/Kestrune/settings_window/button_configuration_log_grammar.py", lines);
}

// The lines hold `count` "BUTTON CONFIGURATION" lines, and all of them fit the grammar.
inline void expectButtonConfigurationLinesFit(const std::vector<std::string>& lines,
                                              std::size_t count) {
  EXPECT_EQ(buttonConfigurationGrammarVerdict(lines), "matched " + std::to_string(count) + "\n");
}

}  // namespace kestrune::test
