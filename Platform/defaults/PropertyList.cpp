#include "Platform/defaults/PropertyList.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

namespace lumaro::platform {

namespace {

constexpr std::int64_t kMaxInteger = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMinInteger = std::numeric_limits<std::int64_t>::min();

std::string_view trimmedLeading(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start]))) {
    ++start;
  }
  return text.substr(start);
}

// The leading decimal integer of a text (optional sign, then digits), saturating; 0 when the
// text does not start with one.
std::int64_t leadingInteger(std::string_view text) {
  text = trimmedLeading(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  std::int64_t result = 0;
  for (char c : text) {
    if (c < '0' || c > '9') {
      break;
    }
    int digit = c - '0';
    if (!negative) {
      if (result > (kMaxInteger - digit) / 10) {
        return kMaxInteger;
      }
      result = result * 10 + digit;
    } else {
      if (result < (kMinInteger + digit) / 10) {
        return kMinInteger;
      }
      result = result * 10 - digit;
    }
  }
  return result;
}

// The leading decimal number of a text; 0 when the text does not start with one. Only plain
// decimal forms count (no hexadecimal, no "inf" or "nan" words).
double leadingReal(std::string_view text) {
  text = trimmedLeading(text);
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
  }
  double result = 0;
  auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), result, std::chars_format::general);
  (void)end;
  // Out of range (too large or too small to hold), infinities and "nan" all read as 0.
  if (error != std::errc() || !std::isfinite(result)) {
    return 0;
  }
  return result;
}

std::int64_t saturatedInteger(double value) {
  if (std::isnan(value)) {
    return 0;
  }
  if (value >= 9223372036854775808.0) {
    return kMaxInteger;
  }
  if (value < -9223372036854775808.0) {
    return kMinInteger;
  }
  return static_cast<std::int64_t>(value);
}

std::string realText(double value) {
  if (std::isnan(value)) {
    return "nan";
  }
  if (std::isinf(value)) {
    return value > 0 ? "inf" : "-inf";
  }
  char buffer[64];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (error != std::errc()) {
    return "0";
  }
  return std::string(buffer, end);
}

bool equalsIgnoringCase(std::string_view text, std::string_view word) {
  if (text.size() != word.size()) {
    return false;
  }
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != word[i]) {
      return false;
    }
  }
  return true;
}

}  // namespace

PropertyList::PropertyList(const std::vector<std::string>& strings)
    : value_(PropertyListArray(strings.begin(), strings.end())) {}

std::optional<Bytes> PropertyList::asData() const {
  if (const auto* data = std::get_if<Bytes>(&value_)) {
    return *data;
  }
  return std::nullopt;
}

std::optional<Date> PropertyList::asDate() const {
  if (const auto* date = std::get_if<Date>(&value_)) {
    return *date;
  }
  return std::nullopt;
}

std::optional<PropertyListArray> PropertyList::asArray() const {
  if (const auto* array = std::get_if<PropertyListArray>(&value_)) {
    return *array;
  }
  return std::nullopt;
}

std::optional<PropertyListDictionary> PropertyList::asDictionary() const {
  if (const auto* dictionary = dictionaryIfAny()) {
    return *dictionary;
  }
  return std::nullopt;
}

const PropertyListDictionary* PropertyList::dictionaryIfAny() const {
  return std::get_if<PropertyListDictionary>(&value_);
}

std::optional<std::vector<std::string>> PropertyList::asStringArray() const {
  const auto* array = std::get_if<PropertyListArray>(&value_);
  if (array == nullptr) {
    return std::nullopt;
  }
  std::vector<std::string> strings;
  strings.reserve(array->size());
  for (const auto& member : *array) {
    const auto* text = std::get_if<std::string>(&member.value_);
    if (text == nullptr) {
      return std::nullopt;
    }
    strings.push_back(*text);
  }
  return strings;
}

std::optional<std::uint64_t> PropertyList::asUnsignedInteger() const {
  if (const auto* integer = std::get_if<Integer>(&value_)) {
    return static_cast<std::uint64_t>(integer->bits);
  }
  if (const auto* flag = std::get_if<bool>(&value_)) {
    return *flag ? 1 : 0;
  }
  if (const auto* real = std::get_if<double>(&value_)) {
    if (std::isnan(*real) || *real <= 0) {
      return 0;
    }
    if (*real >= 18446744073709551616.0) {
      return std::numeric_limits<std::uint64_t>::max();
    }
    return static_cast<std::uint64_t>(*real);
  }
  return std::nullopt;
}

std::optional<std::string> PropertyList::asString() const {
  if (const auto* text = std::get_if<std::string>(&value_)) {
    return *text;
  }
  if (const auto* flag = std::get_if<bool>(&value_)) {
    return std::string(*flag ? "1" : "0");
  }
  if (const auto* integer = std::get_if<Integer>(&value_)) {
    return std::to_string(integer->bits);
  }
  if (const auto* real = std::get_if<double>(&value_)) {
    return realText(*real);
  }
  return std::nullopt;
}

bool PropertyList::asBoolean() const {
  if (const auto* flag = std::get_if<bool>(&value_)) {
    return *flag;
  }
  if (const auto* integer = std::get_if<Integer>(&value_)) {
    return integer->bits != 0;
  }
  if (const auto* real = std::get_if<double>(&value_)) {
    return *real != 0 && !std::isnan(*real);
  }
  if (const auto* text = std::get_if<std::string>(&value_)) {
    std::string_view trimmed = trimmedLeading(*text);
    if (equalsIgnoringCase(trimmed, "yes") || equalsIgnoringCase(trimmed, "true")) {
      return true;
    }
    return leadingInteger(trimmed) != 0;
  }
  return false;
}

std::int64_t PropertyList::asInteger() const {
  if (const auto* integer = std::get_if<Integer>(&value_)) {
    return integer->bits;
  }
  if (const auto* flag = std::get_if<bool>(&value_)) {
    return *flag ? 1 : 0;
  }
  if (const auto* real = std::get_if<double>(&value_)) {
    return saturatedInteger(*real);
  }
  if (const auto* text = std::get_if<std::string>(&value_)) {
    return leadingInteger(*text);
  }
  return 0;
}

double PropertyList::asReal() const {
  if (const auto* real = std::get_if<double>(&value_)) {
    return *real;
  }
  if (const auto* integer = std::get_if<Integer>(&value_)) {
    return static_cast<double>(integer->bits);
  }
  if (const auto* flag = std::get_if<bool>(&value_)) {
    return *flag ? 1.0 : 0.0;
  }
  if (const auto* text = std::get_if<std::string>(&value_)) {
    return leadingReal(*text);
  }
  return 0;
}

bool operator==(const PropertyList& a, const PropertyList& b) {
  return a.value_ == b.value_;
}

namespace {

// A number as a value wide enough to hold any 64-bit integer and any double exactly.
std::optional<long double> numericValue(const PropertyList::Value& value) {
  if (const auto* flag = std::get_if<bool>(&value)) {
    return *flag ? 1.0L : 0.0L;
  }
  if (const auto* integer = std::get_if<PropertyList::Integer>(&value)) {
    return static_cast<long double>(integer->bits);
  }
  if (const auto* real = std::get_if<double>(&value)) {
    return static_cast<long double>(*real);
  }
  return std::nullopt;
}

}  // namespace

bool isEqualPropertyListObject(const PropertyList& a, const PropertyList& b) {
  auto first = numericValue(a.value());
  auto second = numericValue(b.value());
  if (first || second) {
    return first && second && *first == *second;
  }
  if (const auto* array = std::get_if<PropertyListArray>(&a.value())) {
    const auto* other = std::get_if<PropertyListArray>(&b.value());
    return other != nullptr && std::equal(array->begin(), array->end(), other->begin(),
                                          other->end(), isEqualPropertyListObject);
  }
  if (const auto* dictionary = a.dictionaryIfAny()) {
    const auto* other = b.dictionaryIfAny();
    return other != nullptr && std::equal(dictionary->begin(), dictionary->end(), other->begin(),
                                          other->end(), [](const auto& x, const auto& y) {
                                            return x.first == y.first &&
                                                   isEqualPropertyListObject(x.second, y.second);
                                          });
  }
  return a == b;
}

}  // namespace lumaro::platform
