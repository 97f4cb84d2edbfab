#include "Platform/boot/BootSession.h"

#include "Foundation/files/Files.h"
#include "Platform/text/Unicode.h"

namespace lumaro::platform {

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
  return text::repairedUtf8(text);
}

}  // namespace lumaro::platform
