#pragma once

// A property-list value: the typed values a user-defaults domain and an information property
// list hold (data, string, Boolean, integer, real, date, array and dictionary of these), and
// the platform's typed reads with their conversions.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "Foundation/Bytes.h"
#include "Foundation/Time.h"

namespace lumaro::platform {

class PropertyList;
using PropertyListArray = std::vector<PropertyList>;
// Ordered by key; std::less<> lets a string_view look a key up without a copy.
using PropertyListDictionary = std::map<std::string, PropertyList, std::less<>>;

class PropertyList {
 public:
  // Integers are 64-bit two's-complement patterns, as in the file: a signed value reads back
  // through asInteger(), an unsigned one above the signed range through asUnsignedInteger().
  struct Integer {
    std::int64_t bits = 0;
    friend bool operator==(const Integer&, const Integer&) = default;
  };
  using Value = std::variant<Bytes, std::string, bool, Integer, double, Date, PropertyListArray,
                             PropertyListDictionary>;

  PropertyList() : value_(PropertyListDictionary{}) {}
  PropertyList(Bytes data) : value_(std::move(data)) {}
  PropertyList(std::string text) : value_(std::move(text)) {}
  PropertyList(std::string_view text) : value_(std::string(text)) {}
  PropertyList(const char* text) : value_(std::string(text)) {}
  PropertyList(bool flag) : value_(flag) {}
  template <class T>
  requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char>)
      PropertyList(T number)
      : value_(Integer{static_cast<std::int64_t>(number)}) {}
  PropertyList(double number) : value_(number) {}
  PropertyList(Date date) : value_(date) {}
  PropertyList(PropertyListArray array) : value_(std::move(array)) {}
  PropertyList(PropertyListDictionary dictionary) : value_(std::move(dictionary)) {}
  PropertyList(const std::vector<std::string>& strings);

  const Value& value() const { return value_; }

  bool isData() const { return std::holds_alternative<Bytes>(value_); }
  bool isString() const { return std::holds_alternative<std::string>(value_); }
  bool isBoolean() const { return std::holds_alternative<bool>(value_); }
  bool isInteger() const { return std::holds_alternative<Integer>(value_); }
  bool isReal() const { return std::holds_alternative<double>(value_); }
  bool isNumber() const { return isBoolean() || isInteger() || isReal(); }
  bool isDate() const { return std::holds_alternative<Date>(value_); }
  bool isArray() const { return std::holds_alternative<PropertyListArray>(value_); }
  bool isDictionary() const { return std::holds_alternative<PropertyListDictionary>(value_); }

  // Exact kinds: the value when it is of that kind, else absent.
  std::optional<Bytes> asData() const;
  std::optional<Date> asDate() const;
  std::optional<PropertyListArray> asArray() const;
  std::optional<PropertyListDictionary> asDictionary() const;
  const PropertyListDictionary* dictionaryIfAny() const;
  // An array whose every member is a string; absent for anything else.
  std::optional<std::vector<std::string>> asStringArray() const;
  // A number (Boolean, integer or real) as an unsigned 64-bit value; absent for other kinds.
  std::optional<std::uint64_t> asUnsignedInteger() const;

  // The platform's scalar conversions:
  // - string: a string as is; a number as its text ("1"/"0" for Booleans); else absent.
  std::optional<std::string> asString() const;
  // - Boolean: a Boolean as is; a number is true when not zero; a string is true for "yes" or
  //   "true" (any case) or a leading integer that is not zero; anything else false.
  bool asBoolean() const;
  // - integer: a number (reals toward zero, saturating); a string's leading decimal integer
  //   (saturating); anything else 0.
  std::int64_t asInteger() const;
  // - real: a number; a string's leading decimal number; anything else 0.
  double asReal() const;

  // Exact equality: the same kinds holding the same values.
  friend bool operator==(const PropertyList& a, const PropertyList& b);

 private:
  Value value_;
};

// The platform's object equality: numbers by value whatever their kind (true equals 1 and
// 1.0), arrays and dictionaries member by member under this same equality, every other kind
// exactly.
bool isEqualPropertyListObject(const PropertyList& a, const PropertyList& b);

}  // namespace lumaro::platform
