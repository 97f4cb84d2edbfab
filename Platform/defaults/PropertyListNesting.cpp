#include "Platform/defaults/PropertyListNesting.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace lumaro::platform {

namespace {

constexpr auto npos = std::string_view::npos;

// The first place at or after `from` where `found(place)` holds, passing over double-quoted
// texts as libplist does inside markup; npos when the text ends first, or inside a quoted text.
template <class Found>
std::size_t findInMarkupWhere(std::string_view text, std::size_t from, Found found) {
  for (std::size_t i = from; i < text.size(); ++i) {
    if (found(i)) {
      return i;
    }
    if (text[i] == '"') {
      i = text.find('"', i + 1);
      if (i == npos) {
        return npos;
      }
    }
  }
  return npos;
}

// The first of the characters `stops` in markup.
std::size_t findInMarkup(std::string_view text, std::size_t from, std::string_view stops) {
  return findInMarkupWhere(text, from, [&](std::size_t i) { return stops.find(text[i]) != npos; });
}

// The first `sequence` in markup.
std::size_t findSequenceInMarkup(std::string_view text, std::size_t from,
                                 std::string_view sequence) {
  return findInMarkupWhere(text, from,
                           [&](std::size_t i) { return text.substr(i).starts_with(sequence); });
}

}  // namespace

std::optional<PropertyListReadError> xmlPropertyListNestingError(
    std::span<const std::uint8_t> bytes) {
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  constexpr std::size_t kDeepestElement = kMaxPropertyListDepth + 2;
  constexpr std::string_view kNameEnds = " \t\r\n<>";
  // The names of the open elements, innermost last.
  std::vector<std::string_view> open;
  std::size_t at = 0;
  while ((at = text.find('<', at)) != npos) {
    const std::string_view rest = text.substr(at + 1);
    std::size_t end = npos;
    if (rest.starts_with('?')) {
      // libplist looks for the end from the "?" on, so "<?>" is a whole instruction.
      end = findSequenceInMarkup(text, at + 1, "?>");
      at = end == npos ? npos : end + 2;
    } else if (rest.starts_with("!--")) {
      end = text.find("-->", at + 4);
      at = end == npos ? npos : end + 3;
    } else if (rest.starts_with("![CDATA[")) {
      end = text.find("]]>", at + 9);
      at = end == npos ? npos : end + 3;
    } else if (rest.starts_with("!DOCTYPE")) {
      // Up to its ">", or past an internal subset's "]>".
      end = findInMarkup(text, at + 9, "[>");
      if (end != npos && text[end] == '[') {
        end = findSequenceInMarkup(text, end, "]>");
        at = end == npos ? npos : end + 2;
      } else {
        at = end == npos ? npos : end + 1;
      }
    } else if (rest.starts_with('!')) {
      return PropertyListReadError::malformed;
    } else {
      // A tag: its name runs to a blank or ">"; what follows it, quoted texts passed over,
      // to the ">".
      const std::size_t nameEnd = text.find_first_of(kNameEnds, at + 1);
      end = nameEnd != npos && text[nameEnd] != '>' ? findInMarkup(text, nameEnd, "<>") : nameEnd;
      if (end == npos || text[end] != '>') {
        return PropertyListReadError::malformed;
      }
      std::string_view name = text.substr(at + 1, nameEnd - at - 1);
      const bool empty = text[end - 1] == '/';
      at = end + 1;
      if (name.starts_with('/')) {
        if (open.empty() || open.back() != name.substr(1)) {
          return PropertyListReadError::malformed;
        }
        open.pop_back();
      } else if (!empty) {
        if (open.size() == kDeepestElement) {
          return PropertyListReadError::tooDeep;
        }
        open.push_back(name);
      }
      continue;
    }
    if (end == npos) {
      return PropertyListReadError::malformed;
    }
  }
  return std::nullopt;
}

namespace {

// A binary list's layout, from its trailer: the offset table at `table`, `count` offsets of
// `offsetSize` bytes each, object references of `referenceSize` bytes, and the top object.
struct BinaryLayout {
  std::span<const std::uint8_t> bytes;
  std::size_t offsetSize = 0;
  std::size_t referenceSize = 0;
  std::uint64_t count = 0;
  std::uint64_t top = 0;
  std::size_t table = 0;

  std::uint64_t number(std::size_t at, std::size_t width) const {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i) {
      value = (value << 8) | bytes[at + i];
    }
    return value;
  }
};

// The references a container object holds (none for any other object): where they start and
// how many; none when they or the object lie outside the objects' bytes.
struct References {
  std::size_t at = 0;
  std::uint64_t count = 0;
};

std::optional<References> referencesOf(const BinaryLayout& list, std::uint64_t object) {
  const std::uint64_t offset = list.number(list.table + object * list.offsetSize, list.offsetSize);
  if (offset < 8 || offset >= list.table) {
    return std::nullopt;
  }
  const std::uint8_t marker = list.bytes[offset];
  const unsigned kind = marker >> 4;
  // Arrays, sets and dictionaries; a dictionary holds its keys' references, then its values'.
  if (kind != 0xA && kind != 0xC && kind != 0xD) {
    return References{};
  }
  std::size_t at = offset + 1;
  std::uint64_t count = marker & 0xF;
  if (count == 0xF) {
    // The count follows as an integer object of 1, 2, 4 or 8 bytes.
    if (at >= list.table || (list.bytes[at] >> 4) != 1 || (list.bytes[at] & 0xF) > 3) {
      return std::nullopt;
    }
    const std::size_t width = std::size_t{1} << (list.bytes[at] & 0xF);
    if (list.table - at - 1 < width) {
      return std::nullopt;
    }
    count = list.number(at + 1, width);
    at += 1 + width;
  }
  const std::uint64_t room = (list.table - at) / list.referenceSize;
  if (count > room || (kind == 0xD && count > room / 2)) {
    return std::nullopt;
  }
  return References{at, kind == 0xD ? count * 2 : count};
}

}  // namespace

std::optional<PropertyListReadError> binaryPropertyListNestingError(
    std::span<const std::uint8_t> bytes) {
  constexpr std::size_t kTrailerSize = 32;
  if (bytes.size() < 8 + kTrailerSize) {
    return PropertyListReadError::malformed;
  }
  BinaryLayout list{bytes};
  const std::size_t trailer = bytes.size() - kTrailerSize;
  list.offsetSize = bytes[trailer + 6];
  list.referenceSize = bytes[trailer + 7];
  list.count = list.number(trailer + 8, 8);
  list.top = list.number(trailer + 16, 8);
  const std::uint64_t table = list.number(trailer + 24, 8);
  if (list.offsetSize < 1 || list.offsetSize > 8 || list.referenceSize < 1 ||
      list.referenceSize > 8 || list.count == 0 || list.top >= list.count || table < 8 ||
      table > trailer || (trailer - table) / list.offsetSize < list.count) {
    return PropertyListReadError::malformed;
  }
  list.table = static_cast<std::size_t>(table);

  // Depth first from the top object, each object once: how deep its values nest below it and
  // how many values it expands into (saturating past the list's size).
  enum class State : std::uint8_t { unseen, open, done };
  const std::uint64_t largest = bytes.size();
  std::vector<State> states(list.count, State::unseen);
  std::vector<std::uint16_t> heights(list.count, 0);
  std::vector<std::uint64_t> sizes(list.count, 0);
  struct Frame {
    std::uint64_t object;
    References references;
    std::uint64_t next = 0;
  };
  std::vector<Frame> path;
  auto enter = [&](std::uint64_t object) -> std::optional<PropertyListReadError> {
    auto references = referencesOf(list, object);
    if (!references) {
      return PropertyListReadError::malformed;
    }
    if (path.size() > kMaxPropertyListDepth) {
      return PropertyListReadError::tooDeep;
    }
    states[object] = State::open;
    sizes[object] = 1;
    path.push_back(Frame{object, *references});
    return std::nullopt;
  };
  if (auto failure = enter(list.top)) {
    return failure;
  }
  while (!path.empty()) {
    Frame& frame = path.back();
    if (frame.next == frame.references.count) {
      states[frame.object] = State::done;
      const std::uint64_t finished = frame.object;
      path.pop_back();
      if (!path.empty()) {
        const std::uint64_t parent = path.back().object;
        heights[parent] = std::max<std::uint16_t>(heights[parent], heights[finished] + 1);
        sizes[parent] = std::min(sizes[parent] + sizes[finished], largest + 1);
      }
      continue;
    }
    const std::uint64_t child =
        list.number(frame.references.at + frame.next * list.referenceSize, list.referenceSize);
    ++frame.next;
    if (child >= list.count || states[child] == State::open) {
      return PropertyListReadError::malformed;
    }
    if (states[child] == State::unseen) {
      if (auto failure = enter(child)) {
        return failure;
      }
      continue;
    }
    // Shared with a value already walked: libplist copies it here.
    if (path.size() + heights[child] > kMaxPropertyListDepth) {
      return PropertyListReadError::tooDeep;
    }
    heights[frame.object] = std::max<std::uint16_t>(heights[frame.object], heights[child] + 1);
    sizes[frame.object] = std::min(sizes[frame.object] + sizes[child], largest + 1);
  }
  if (sizes[list.top] > largest) {
    return PropertyListReadError::tooLarge;
  }
  return std::nullopt;
}

}  // namespace lumaro::platform
