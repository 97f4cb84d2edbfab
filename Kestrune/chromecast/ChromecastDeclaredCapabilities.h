#pragma once

// What the Chromecast driver declares it can deliver, as a set of options, with the text form
// the coordinator logs. Plain value; any thread.

#include <string>

#include "Foundation/OptionSet.h"

namespace kestrune {

struct ChromecastDeclaredCapabilities : lumaro::OptionSet<ChromecastDeclaredCapabilities> {
  using OptionSet::OptionSet;

  static const ChromecastDeclaredCapabilities controlEdges;
  static const ChromecastDeclaredCapabilities voiceStream;
  static const ChromecastDeclaredCapabilities touchSurface;
  static const ChromecastDeclaredCapabilities battery;
  static const ChromecastDeclaredCapabilities toggleVoice;

  // The texts of the members present, in bit order, joined by "+"; "none" for the empty set.
  std::string text() const;
};

inline constexpr ChromecastDeclaredCapabilities ChromecastDeclaredCapabilities::controlEdges{1};
inline constexpr ChromecastDeclaredCapabilities ChromecastDeclaredCapabilities::voiceStream{2};
inline constexpr ChromecastDeclaredCapabilities ChromecastDeclaredCapabilities::touchSurface{4};
inline constexpr ChromecastDeclaredCapabilities ChromecastDeclaredCapabilities::battery{8};
inline constexpr ChromecastDeclaredCapabilities ChromecastDeclaredCapabilities::toggleVoice{16};

}  // namespace kestrune
