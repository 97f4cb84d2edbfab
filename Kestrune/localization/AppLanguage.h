#pragma once

// The application language the user chose: Simplified Chinese, English, or the system's choice
// between them. Stored and coded as its raw value.

#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "Foundation/EnumTable.h"

namespace kestrune {

enum class AppLanguage {
  system,
  simplifiedChinese,
  english,
};

// The language's name in its own language ("中文（简体）", "English"); "system" for the
// system language, and the raw value when the locale data have no name.
std::string nativeDisplayName(AppLanguage language);

}  // namespace kestrune

template <>
struct lumaro::EnumTable<kestrune::AppLanguage> {
  static constexpr std::array entries{
      std::pair{kestrune::AppLanguage::system, std::string_view("system")},
      std::pair{kestrune::AppLanguage::simplifiedChinese, std::string_view("zh-Hans")},
      std::pair{kestrune::AppLanguage::english, std::string_view("en")},
  };
};
