#pragma once

// Checks of a string-valued enumeration's raw-value table, for any table, so tests check the
// table's properties instead of copying it; and the table's lines for a golden file of stored
// raw values.

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <string_view>

#include "Foundation/EnumTable.h"
#include "Foundation/json/JsonText.h"

namespace lumaro::test {

// Every member once, in declaration order; raw values non-empty and unique; making a member from
// its raw value and JSON coding both round-trip; text that only resembles a raw value (other
// case, padded, empty) makes no member and fails decoding as corrupted data.
template <TabledEnum E>
void expectSoundRawValueTable() {
  const auto members = allCases<E>();
  std::set<std::string_view> raws;
  for (std::size_t i = 0; i < members.size(); ++i) {
    const E member = members[i];
    const std::string raw(toRaw(member));
    SCOPED_TRACE(raw);
    EXPECT_EQ(static_cast<std::size_t>(member), i) << "table out of declaration order";
    EXPECT_FALSE(raw.empty());
    EXPECT_TRUE(raws.insert(toRaw(member)).second) << "raw value listed twice";
    EXPECT_EQ(fromRaw<E>(raw), member);
    auto encoded = json::encodeText(member);
    ASSERT_TRUE(encoded);
    EXPECT_EQ(*encoded, "\"" + raw + "\"");
    auto decoded = json::decodeText<E>(*encoded);
    ASSERT_TRUE(decoded) << decoded.error().description();
    EXPECT_EQ(*decoded, member);
  }
  std::set<std::string> resembling{""};
  for (std::string_view raw : raws) {
    if (raw.empty()) {
      continue;
    }
    std::string upper(raw);
    upper[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(upper[0])));
    resembling.insert(upper);
    resembling.insert(std::string(raw) + " ");
  }
  for (const std::string& text : resembling) {
    if (raws.contains(text)) {
      continue;
    }
    SCOPED_TRACE("\"" + text + "\"");
    EXPECT_EQ(fromRaw<E>(text), std::nullopt);
    auto decoded = json::decodeText<E>(json::stringLiteral(text));
    ASSERT_FALSE(decoded);
    EXPECT_EQ(decoded.error().kind, json::DecodeErrorKind::dataCorrupted);
  }
  auto number = json::decodeText<E>("0");
  ASSERT_FALSE(number);
  EXPECT_EQ(number.error().kind, json::DecodeErrorKind::typeMismatch);
}

// "<typeName> <raw value>" for every member, one line each, in table order.
template <TabledEnum E>
std::string rawValueLines(std::string_view typeName) {
  std::string lines;
  for (E member : allCases<E>()) {
    lines.append(typeName).append(" ").append(toRaw(member)).append("\n");
  }
  return lines;
}

}  // namespace lumaro::test
