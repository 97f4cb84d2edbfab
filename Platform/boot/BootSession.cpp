#include "Platform/boot/BootSession.h"

#include "Foundation/files/Files.h"

namespace lumaro::platform {

std::string repairedUtf8(std::string_view bytes) {
  static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  std::string result;
  result.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    auto lead = static_cast<unsigned char>(bytes[i]);
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;  // allowed range of the second byte
    if (lead < 0x80) {
      length = 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      low = lead == 0xE0 ? 0xA0 : 0x80;   // no overlong forms
      high = lead == 0xED ? 0x9F : 0xBF;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      low = lead == 0xF0 ? 0x90 : 0x80;
      high = lead == 0xF4 ? 0x8F : 0xBF;
    }
    std::size_t valid = length == 0 ? 0 : 1;
    while (valid > 0 && valid < length && i + valid < bytes.size()) {
      auto next = static_cast<unsigned char>(bytes[i + valid]);
      unsigned char min = valid == 1 ? low : 0x80;
      unsigned char max = valid == 1 ? high : 0xBF;
      if (next < min || next > max) {
        break;
      }
      ++valid;
    }
    if (length != 0 && valid == length) {
      result.append(bytes.substr(i, length));
      i += length;
    } else {
      // One replacement for the lead byte and the continuation bytes that followed it.
      result.append(kReplacement);
      i += valid == 0 ? 1 : valid;
    }
  }
  return result;
}

std::optional<std::string> systemBootSession(const std::filesystem::path& file) {
  auto bytes = readFile(file);
  if (!bytes) {
    return std::nullopt;
  }
  std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  text = text.substr(0, text.find('\0'));
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
    text.remove_suffix(1);
  }
  if (text.empty()) {
    return std::nullopt;
  }
  return repairedUtf8(text);
}

}  // namespace lumaro::platform
