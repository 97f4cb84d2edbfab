#include "Foundation/DecimalText.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace lumaro {
namespace {

TEST(DecimalText, ShortestTextThatReadsBackWithAFractionOrExponent) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {1.0, "1.0"},           {0.0, "0.0"},
      {-0.0, "-0.0"},         {0.5, "0.5"},
      {0.123, "0.123"},       {-6.02, "-6.02"},
      {100000.0, "100000.0"}, {1e15, "1000000000000000.0"},
      {1e16, "1e+16"},        {0.0001, "0.0001"},
      {0.00001, "1e-05"},     {0.1 + 0.2, "0.30000000000000004"},
      {inf, "inf"},           {-inf, "-inf"},
      {std::nan(""), "nan"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(decimalText(c.value), c.text);
  }
}

TEST(DecimalText, ReadsBackExactly) {
  for (double value : {0.997, 1.0 / 3, 2.5e-300, 1.7976931348623157e308, 123456.789}) {
    const std::string text = decimalText(value);
    double back = 0;
    std::from_chars(text.data(), text.data() + text.size(), back);
    EXPECT_EQ(back, value) << text;
  }
}

}  // namespace
}  // namespace lumaro
