#pragma once

// The grammar of the onboarding's log lines, a Python program written apart from the code that
// writes them (tests/Kestrune/onboarding_controller/voice_test_log_grammar.py), run over lines
// a test hands it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/ToolOutput.h"

namespace kestrune::test {

// What the grammar says of `lines`: "matched <n>\n" when every one of its lines fits its
// template, else each line that does not with the reason.
inline std::string onboardingLogGrammarVerdict(const std::vector<std::string>& lines) {
  return lumaro::test::pythonOutputOverLines(
      "tests/Kestrune/onboarding_controller/voice_test_log_grammar.py", lines);
}

// Every line of `lines` that begins with `prefix` fits the grammar; there is at least one.
inline void expectEveryLineFitsTheGrammar(const std::vector<std::string>& lines,
                                          const std::string& prefix) {
  std::vector<std::string> checked;
  for (const std::string& line : lines) {
    if (line.starts_with(prefix)) {
      checked.push_back(line);
    }
  }
  EXPECT_FALSE(checked.empty()) << "no line begins with " << prefix;
  EXPECT_EQ(onboardingLogGrammarVerdict(checked),
            "matched " + std::to_string(checked.size()) + "\n");
}

}  // namespace kestrune::test
