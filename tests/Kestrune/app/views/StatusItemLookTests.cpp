#include "Kestrune/app/views/StatusItemLook.h"

#include <gtest/gtest.h>

#include <string>

namespace kestrune {
namespace {

TEST(StatusItemLookTest, eachStateHasItsImageSymbolTintAndDimming) {
  using P = StatusItemPresentation;
  using lumaro::viewkit::SystemColor;
  const struct {
    P presentation;
    StatusItemLook look;
  } cases[] = {
      {P::disconnected,
       {"StatusIconTemplate", "dot.radiowaves.left.and.right", std::nullopt, true}},
      {P::connected, {"StatusIconTemplate", "dot.radiowaves.left.and.right", std::nullopt, false}},
      {P::streaming, {"StatusIconActiveTemplate", "mic.fill", std::nullopt, false}},
      {P::streamingWarning, {"StatusIconActiveTemplate", "mic.fill", SystemColor::yellow, false}},
      {P::streamingCritical, {"StatusIconActiveTemplate", "mic.fill", SystemColor::red, false}},
  };
  for (const auto& [presentation, look] : cases) {
    SCOPED_TRACE(std::string(lumaro::toRaw(presentation)));
    EXPECT_EQ(statusItemLook(presentation), look);
  }
}

}  // namespace
}  // namespace kestrune
