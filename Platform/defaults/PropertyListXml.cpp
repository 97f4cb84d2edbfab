#include "Platform/defaults/PropertyListXml.h"

#include "Platform/defaults/PropertyListNesting.h"
#include "Platform/text/Unicode.h"

#include <plist/plist.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string_view>

namespace lumaro::platform {

namespace {

struct PlistFree {
  void operator()(plist_t node) const { plist_free(node); }
};
using PlistNode = std::unique_ptr<void, PlistFree>;

// libplist keeps dates as whole seconds and microseconds since 2001 in 32-bit fields.
plist_t newDate(Date date) {
  double seconds = std::floor(date.secondsSinceReferenceDate);
  if (!std::isfinite(seconds)) {
    seconds = 0;
  }
  constexpr double kLowest = std::numeric_limits<std::int32_t>::min();
  constexpr double kHighest = std::numeric_limits<std::int32_t>::max();
  seconds = std::clamp(seconds, kLowest, kHighest);
  return plist_new_date(static_cast<std::int32_t>(seconds), 0);
}

plist_t toNode(const PropertyList& value) {
  return std::visit(
      [](const auto& member) -> plist_t {
        using T = std::decay_t<decltype(member)>;
        if constexpr (std::is_same_v<T, Bytes>) {
          return plist_new_data(reinterpret_cast<const char*>(member.data()), member.size());
        } else if constexpr (std::is_same_v<T, std::string>) {
          return plist_new_string(member.c_str());
        } else if constexpr (std::is_same_v<T, bool>) {
          return plist_new_bool(member ? 1 : 0);
        } else if constexpr (std::is_same_v<T, PropertyList::Integer>) {
          return plist_new_uint(static_cast<std::uint64_t>(member.bits));
        } else if constexpr (std::is_same_v<T, double>) {
          return plist_new_real(member);
        } else if constexpr (std::is_same_v<T, Date>) {
          return newDate(member);
        } else if constexpr (std::is_same_v<T, PropertyListArray>) {
          plist_t array = plist_new_array();
          for (const auto& item : member) {
            plist_array_append_item(array, toNode(item));
          }
          return array;
        } else {
          plist_t dictionary = plist_new_dict();
          for (const auto& [key, item] : member) {
            plist_dict_set_item(dictionary, key.c_str(), toNode(item));
          }
          return dictionary;
        }
      },
      value.value());
}

Expected<PropertyList, PropertyListReadError> fromNode(plist_t node, int depth) {
  if (depth > kMaxPropertyListDepth) {
    return unexpected(PropertyListReadError::tooDeep);
  }
  switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
      std::uint8_t flag = 0;
      plist_get_bool_val(node, &flag);
      return PropertyList(flag != 0);
    }
    case PLIST_UINT: {
      std::uint64_t bits = 0;
      plist_get_uint_val(node, &bits);
      return PropertyList(static_cast<std::int64_t>(bits));
    }
    case PLIST_REAL: {
      double real = 0;
      plist_get_real_val(node, &real);
      return PropertyList(real);
    }
    case PLIST_STRING: {
      // The pointer forms: the copying ones assert on texts holding a NUL.
      std::uint64_t length = 0;
      const char* text = plist_get_string_ptr(node, &length);
      return PropertyList(text != nullptr ? std::string(text, ::strnlen(text, length))
                                          : std::string());
    }
    case PLIST_DATA: {
      std::uint64_t length = 0;
      const char* bytes = plist_get_data_ptr(node, &length);
      const auto* begin = reinterpret_cast<const std::uint8_t*>(bytes);
      return PropertyList(bytes != nullptr ? Bytes(begin, begin + length) : Bytes());
    }
    case PLIST_DATE: {
      std::int32_t seconds = 0;
      std::int32_t microseconds = 0;
      plist_get_date_val(node, &seconds, &microseconds);
      return PropertyList(Date{static_cast<double>(seconds) + microseconds / 1e6});
    }
    case PLIST_ARRAY: {
      PropertyListArray array;
      std::uint32_t count = plist_array_get_size(node);
      array.reserve(count);
      for (std::uint32_t i = 0; i < count; ++i) {
        auto item = fromNode(plist_array_get_item(node, i), depth + 1);
        if (!item) {
          return unexpected(item.error());
        }
        array.push_back(std::move(*item));
      }
      return PropertyList(std::move(array));
    }
    case PLIST_DICT: {
      PropertyListDictionary dictionary;
      plist_dict_iter iterator = nullptr;
      plist_dict_new_iter(node, &iterator);
      Expected<PropertyList, PropertyListReadError> failure;
      bool failed = false;
      while (iterator != nullptr) {
        char* key = nullptr;
        plist_t item = nullptr;
        plist_dict_next_item(node, iterator, &key, &item);
        if (item == nullptr) {
          std::free(key);
          break;
        }
        std::string keyCopy = key != nullptr ? key : "";
        std::free(key);
        auto converted = fromNode(item, depth + 1);
        if (!converted) {
          failure = unexpected(converted.error());
          failed = true;
          break;
        }
        dictionary.insert_or_assign(std::move(keyCopy), std::move(*converted));
      }
      std::free(iterator);
      if (failed) {
        return failure;
      }
      return PropertyList(std::move(dictionary));
    }
    default:
      return unexpected(PropertyListReadError::unsupported);
  }
}

// The binary form keeps a UTF-16 text whole, NUL characters included, and libplist stops the
// process when asked for a dictionary key holding one. Its XML rendering writes every text
// whole (data goes out as base64), so a NUL byte in it marks such a text.
bool holdsTextWithNul(plist_t root) {
  char* xml = nullptr;
  std::uint32_t length = 0;
  plist_to_xml(root, &xml, &length);
  bool found = xml != nullptr && std::memchr(xml, '\0', length) != nullptr;
  plist_to_xml_free(xml);
  return found;
}

// The binary form's one-byte texts are ASCII, its others UTF-16: bytes that are no UTF-8 text
// come from a broken file, and could not be written back.
bool isUtf8(std::string_view text) {
  return text::repairedUtf8(text) == text;
}

bool holdsOnlyUtf8(const PropertyList& value) {
  if (const auto* text = std::get_if<std::string>(&value.value())) {
    return isUtf8(*text);
  }
  if (const auto* array = std::get_if<PropertyListArray>(&value.value())) {
    return std::all_of(array->begin(), array->end(), holdsOnlyUtf8);
  }
  if (const auto* dictionary = value.dictionaryIfAny()) {
    return std::all_of(dictionary->begin(), dictionary->end(), [](const auto& entry) {
      return isUtf8(entry.first) && holdsOnlyUtf8(entry.second);
    });
  }
  return true;
}

bool isBinaryForm(std::span<const std::uint8_t> bytes) {
  constexpr std::string_view kMagic = "bplist00";
  return bytes.size() >= kMagic.size() &&
         std::equal(kMagic.begin(), kMagic.end(), bytes.begin(),
                    [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

// Parses with one of libplist's readers into a tree this function owns, once the bytes are
// known to nest within the limit; `checked` also refuses texts that are no UTF-8 or hold a NUL,
// which only the binary form can carry.
using PlistReader = void (*)(const char*, std::uint32_t, plist_t*);
Expected<PropertyList, PropertyListReadError> parseWith(PlistReader reader,
                                                        std::span<const std::uint8_t> bytes,
                                                        bool checked) {
  if (bytes.empty() || bytes.size() > std::numeric_limits<std::uint32_t>::max()) {
    return unexpected(PropertyListReadError::malformed);
  }
  // plist_from_memory reads the binary form by its first eight bytes, plist_from_xml never.
  const auto nesting = reader == plist_from_memory && isBinaryForm(bytes)
                           ? binaryPropertyListNestingError(bytes)
                           : xmlPropertyListNestingError(bytes);
  if (nesting) {
    return unexpected(*nesting);
  }
  plist_t root = nullptr;
  reader(reinterpret_cast<const char*>(bytes.data()), static_cast<std::uint32_t>(bytes.size()),
         &root);
  if (root == nullptr) {
    return unexpected(PropertyListReadError::malformed);
  }
  PlistNode owner(root);
  if (checked && holdsTextWithNul(root)) {
    return unexpected(PropertyListReadError::malformed);
  }
  auto value = fromNode(root, 0);
  if (checked && value && !holdsOnlyUtf8(*value)) {
    return unexpected(PropertyListReadError::malformed);
  }
  return value;
}

// Writes with one of libplist's writers and frees its buffer.
using PlistWriter = void (*)(plist_t, char**, std::uint32_t*);
using PlistBufferFree = void (*)(char*);
Bytes writeWith(PlistWriter writer, PlistBufferFree release, const PropertyList& value) {
  PlistNode root(toNode(value));
  char* buffer = nullptr;
  std::uint32_t length = 0;
  writer(root.get(), &buffer, &length);
  const auto* begin = reinterpret_cast<const std::uint8_t*>(buffer);
  Bytes bytes(begin, begin + (buffer != nullptr ? length : 0));
  release(buffer);
  return bytes;
}

}  // namespace

Expected<PropertyList, PropertyListReadError> parsePropertyListXml(
    std::span<const std::uint8_t> bytes) {
  return parseWith(plist_from_xml, bytes, false);
}

Expected<PropertyList, PropertyListReadError> parsePropertyList(
    std::span<const std::uint8_t> bytes) {
  return parseWith(plist_from_memory, bytes, true);
}

Bytes propertyListBinary(const PropertyList& value) {
  return writeWith(plist_to_bin, plist_to_bin_free, value);
}

Bytes propertyListXml(const PropertyList& value) {
  return writeWith(plist_to_xml, plist_to_xml_free, value);
}

}  // namespace lumaro::platform
