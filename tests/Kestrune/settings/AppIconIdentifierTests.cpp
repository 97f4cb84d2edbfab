#include "Kestrune/settings/AppIconIdentifier.h"

#include <gtest/gtest.h>

#include <unordered_set>

#include "Kestrune/settings/AppIconIdentifierJson.h"

namespace kestrune {
namespace {

TEST(AppIconIdentifier, KnownIcons) {
  EXPECT_EQ(AppIconIdentifier::standard().rawValue, "standard");
  EXPECT_EQ(AppIconIdentifier::facetedDuck().rawValue, "faceted-duck");
  const std::unordered_set<AppIconIdentifier> icons{AppIconIdentifier::standard(),
                                                    AppIconIdentifier{"faceted-duck"},
                                                    AppIconIdentifier::facetedDuck()};
  EXPECT_EQ(icons.size(), 2u);
}

TEST(AppIconIdentifier, CodedAsThePlainTextWhateverItSays) {
  for (const char* text : {"faceted-duck", "standard", "an icon no catalogue has", ""}) {
    SCOPED_TRACE(text);
    const AppIconIdentifier identifier{text};
    auto encoded = lumaro::json::encode(identifier);
    ASSERT_TRUE(encoded);
    EXPECT_EQ(*encoded, lumaro::json::dump(lumaro::json::Json(text)));
    auto decoded = lumaro::json::decode<AppIconIdentifier>(*encoded);
    ASSERT_TRUE(decoded) << decoded.error().description();
    EXPECT_EQ(*decoded, identifier);
  }
  struct Failure {
    const char* json;
    lumaro::json::DecodeErrorKind kind;
  };
  const Failure failures[] = {
      {"7", lumaro::json::DecodeErrorKind::typeMismatch},
      {R"({"rawValue":"standard"})", lumaro::json::DecodeErrorKind::typeMismatch},
      {"null", lumaro::json::DecodeErrorKind::valueNotFound},
  };
  for (const Failure& f : failures) {
    SCOPED_TRACE(f.json);
    auto decoded = lumaro::json::decode<AppIconIdentifier>(f.json);
    ASSERT_FALSE(decoded);
    EXPECT_EQ(decoded.error().kind, f.kind);
  }
}

}  // namespace
}  // namespace kestrune
