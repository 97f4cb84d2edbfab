#pragma once

// JSON coding over nlohmann-json, with the platform coder's rules: records keyed by field name
// in member order, optional members left out when absent and read as absent when missing or
// null, dates as seconds since 2001-01-01 (a double), UUIDs as upper-case text (read in either
// case), data as Base64, non-finite doubles refused when encoding, the whole uint64 range, and
// decode errors as a closed set of kinds. Include only from coding units, the .cpp files that
// code records (JsonText.h says how the others reach their JSON text): it is a heavy header.

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "Foundation/Bytes.h"
#include "Foundation/EnumTable.h"
#include "Foundation/Expected.h"
#include "Foundation/Time.h"
#include "Foundation/Uuid.h"
#include "Foundation/json/JsonText.h"
#include "Foundation/json/RecordFields.h"

namespace lumaro::json {

using Json = nlohmann::ordered_json;

// Collects the first failure of an encoding pass.
class Encoder {
 public:
  void fail(const CodingPath& path, std::string detail) {
    if (!error_) {
      error_ = EncodeError{path.render(), std::move(detail)};
    }
  }
  const std::optional<EncodeError>& error() const { return error_; }

 private:
  std::optional<EncodeError> error_;
};

Unexpected<DecodeError> typeMismatch(const CodingPath& path, std::string_view expected,
                                     const Json& found);

// Coder<T>: static Json encode(const T&, Encoder&, const CodingPath&);
//           static Expected<T, DecodeError> decode(const Json&, const CodingPath&);
template <class T, class Enable = void>
struct Coder;

template <class T>
concept Codable = requires {
  Coder<T>::decode;
};

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <>
struct Coder<bool> {
  static Json encode(bool v, Encoder&, const CodingPath&) { return v; }
  static Expected<bool, DecodeError> decode(const Json& j, const CodingPath& path) {
    if (!j.is_boolean())
      return typeMismatch(path, "Bool", j);
    return j.get<bool>();
  }
};

template <std::integral T>
requires(!std::same_as<T, bool>) struct Coder<T> {
  static Json encode(T v, Encoder&, const CodingPath&) { return v; }
  static Expected<T, DecodeError> decode(const Json& j, const CodingPath& path) {
    if (j.is_number_unsigned()) {
      auto v = j.get<std::uint64_t>();
      if (v > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))
        return outOfRange(j, path);
      return static_cast<T>(v);
    }
    if (j.is_number_integer()) {
      auto v = j.get<std::int64_t>();
      if constexpr (std::is_unsigned_v<T>) {
        if (v < 0)
          return outOfRange(j, path);
        if (static_cast<std::uint64_t>(v) > std::numeric_limits<T>::max())
          return outOfRange(j, path);
      } else {
        if (v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max()) {
          return outOfRange(j, path);
        }
      }
      return static_cast<T>(v);
    }
    if (j.is_number_float()) {
      double d = j.get<double>();
      // Integral floats inside the range are accepted, as the platform decoder does.
      if (std::trunc(d) != d || d < static_cast<double>(std::numeric_limits<T>::min()) ||
          d >= std::ldexp(1.0, std::numeric_limits<T>::digits)) {
        return outOfRange(j, path);
      }
      return static_cast<T>(d);
    }
    return typeMismatch(path, "integer", j);
  }

 private:
  static Unexpected<DecodeError> outOfRange(const Json& j, const CodingPath& path) {
    return decodeFailure(DecodeErrorKind::dataCorrupted, path,
                         "number " + j.dump() + " does not fit the integer type");
  }
};

template <std::floating_point T>
struct Coder<T> {
  static Json encode(T v, Encoder& encoder, const CodingPath& path) {
    if (!std::isfinite(v)) {
      encoder.fail(path, "non-finite number cannot be encoded");
      return nullptr;
    }
    return static_cast<double>(v);
  }
  static Expected<T, DecodeError> decode(const Json& j, const CodingPath& path) {
    if (!j.is_number())
      return typeMismatch(path, "number", j);
    return static_cast<T>(j.get<double>());
  }
};

template <>
struct Coder<std::string> {
  static Json encode(const std::string& v, Encoder&, const CodingPath&) { return v; }
  static Expected<std::string, DecodeError> decode(const Json& j, const CodingPath& path) {
    if (!j.is_string())
      return typeMismatch(path, "String", j);
    return j.get<std::string>();
  }
};

template <>
struct Coder<Date> {
  static Json encode(Date v, Encoder& e, const CodingPath& p) {
    return Coder<double>::encode(v.secondsSinceReferenceDate, e, p);
  }
  static Expected<Date, DecodeError> decode(const Json& j, const CodingPath& path) {
    return Coder<double>::decode(j, path).map([](double s) { return Date{s}; });
  }
};

template <>
struct Coder<Uuid> {
  static Json encode(const Uuid& v, Encoder&, const CodingPath&) { return v.uuidString(); }
  static Expected<Uuid, DecodeError> decode(const Json& j, const CodingPath& path);
};

template <>
struct Coder<Bytes> {
  static Json encode(const Bytes& v, Encoder&, const CodingPath&) { return toBase64(v); }
  static Expected<Bytes, DecodeError> decode(const Json& j, const CodingPath& path);
};

template <TabledEnum E>
struct Coder<E> {
  static Json encode(E v, Encoder&, const CodingPath&) { return std::string(toRaw(v)); }
  static Expected<E, DecodeError> decode(const Json& j, const CodingPath& path) {
    if (!j.is_string())
      return typeMismatch(path, "String", j);
    return enumFromRaw<E>(j.get_ref<const std::string&>(), path);
  }
};

template <class T>
struct Coder<std::optional<T>> {
  static Json encode(const std::optional<T>& v, Encoder& e, const CodingPath& p) {
    return v ? Coder<T>::encode(*v, e, p) : Json(nullptr);
  }
  static Expected<std::optional<T>, DecodeError> decode(const Json& j, const CodingPath& path) {
    if (j.is_null())
      return std::optional<T>();
    return Coder<T>::decode(j, path).map([](T v) { return std::optional<T>(std::move(v)); });
  }
};

template <class T>
struct Coder<std::vector<T>, std::enable_if_t<!std::is_same_v<T, std::uint8_t>>> {
  static Json encode(const std::vector<T>& v, Encoder& e, const CodingPath& path) {
    Json array = Json::array();
    for (std::size_t i = 0; i < v.size(); ++i) {
      array.push_back(Coder<T>::encode(v[i], e, path.child(i)));
    }
    return array;
  }
  static Expected<std::vector<T>, DecodeError> decode(const Json& j, const CodingPath& path) {
    if (!j.is_array())
      return typeMismatch(path, "Array", j);
    std::vector<T> values;
    values.reserve(j.size());
    for (std::size_t i = 0; i < j.size(); ++i) {
      auto element = Coder<T>::decode(j[i], path.child(i));
      if (!element)
        return Unexpected<DecodeError>(std::move(element.error()));
      values.push_back(std::move(*element));
    }
    return values;
  }
};

// Sets: a JSON array, written in ascending order; duplicates read as one member.
template <class T>
struct Coder<std::set<T>> {
  static Json encode(const std::set<T>& v, Encoder& e, const CodingPath& path) {
    Json array = Json::array();
    std::size_t index = 0;
    for (const auto& member : v) {
      array.push_back(Coder<T>::encode(member, e, path.child(index++)));
    }
    return array;
  }
  static Expected<std::set<T>, DecodeError> decode(const Json& j, const CodingPath& path) {
    if (!j.is_array())
      return typeMismatch(path, "Array", j);
    std::set<T> values;
    for (std::size_t i = 0; i < j.size(); ++i) {
      auto member = Coder<T>::decode(j[i], path.child(i));
      if (!member)
        return Unexpected<DecodeError>(std::move(member.error()));
      values.insert(std::move(*member));
    }
    return values;
  }
};

// Map keys: strings, integers as their decimal text, or string-valued enumerations by their
// raw values.
template <class K>
struct KeyCoder;
template <>
struct KeyCoder<std::string> {
  static std::string encode(const std::string& k) { return k; }
  static std::optional<std::string> decode(const std::string& k) { return k; }
};
template <std::integral K>
requires(!std::same_as<K, bool>) struct KeyCoder<K> {
  static std::string encode(K k) { return std::to_string(k); }
  // The whole text must be the decimal integer, with a "-" sign at most, in range.
  static std::optional<K> decode(const std::string& k) {
    K value{};
    const char* end = k.data() + k.size();
    auto [stop, error] = std::from_chars(k.data(), end, value);
    if (k.empty() || error != std::errc() || stop != end)
      return std::nullopt;
    return value;
  }
};
template <TabledEnum K>
struct KeyCoder<K> {
  static std::string encode(K k) { return std::string(toRaw(k)); }
  static std::optional<K> decode(const std::string& k) { return fromRaw<K>(k); }
};

template <class K, class V>
struct Coder<std::map<K, V>> {
  static Json encode(const std::map<K, V>& m, Encoder& e, const CodingPath& path) {
    Json object = Json::object();
    for (const auto& [key, value] : m) {
      auto text = KeyCoder<K>::encode(key);
      object[text] = Coder<V>::encode(value, e, path.child(text));
    }
    return object;
  }
  static Expected<std::map<K, V>, DecodeError> decode(const Json& j, const CodingPath& path) {
    if (!j.is_object())
      return typeMismatch(path, "Dictionary", j);
    std::map<K, V> values;
    for (const auto& [text, element] : j.items()) {
      auto key = KeyCoder<K>::decode(text);
      if (!key) {
        return decodeFailure(DecodeErrorKind::dataCorrupted, path.child(text),
                             "cannot initialize key from invalid raw value " + text);
      }
      auto value = Coder<V>::decode(element, path.child(text));
      if (!value)
        return Unexpected<DecodeError>(std::move(value.error()));
      values.emplace(std::move(*key), std::move(*value));
    }
    return values;
  }
};

// Records described by RecordFields<T>.
template <Record T>
struct Coder<T> {
  static Json encode(const T& value, Encoder& e, const CodingPath& path) {
    Json object = Json::object();
    std::apply([&](const auto&... f) { (encodeField(object, value, f, e, path), ...); },
               RecordFields<T>::fields);
    return object;
  }
  static Expected<T, DecodeError> decode(const Json& j, const CodingPath& path) {
    if (!j.is_object())
      return typeMismatch(path, "Dictionary", j);
    T value{};
    std::optional<DecodeError> failure;
    std::apply([&](const auto&... f) { (decodeField(j, value, f, path, failure), ...); },
               RecordFields<T>::fields);
    if (failure)
      return Unexpected<DecodeError>(std::move(*failure));
    return value;
  }

 private:
  template <class M>
  static void encodeField(Json& object, const T& value, const Field<T, M>& f, Encoder& e,
                          const CodingPath& path) {
    const M& member = value.*(f.member);
    if constexpr (IsOptional<M>::value) {
      if (!member)
        return;
    }
    object[std::string(f.key)] = Coder<M>::encode(member, e, path.child(f.key));
  }

  template <class M>
  static void decodeField(const Json& j, T& value, const Field<T, M>& f, const CodingPath& path,
                          std::optional<DecodeError>& failure) {
    if (failure)
      return;
    auto found = j.find(f.key);
    const bool absent = found == j.end();
    if constexpr (IsOptional<M>::value) {
      if (absent || found->is_null()) {
        value.*(f.member) = std::nullopt;
        return;
      }
    } else {
      if (f.rule == FieldRule::defaultWhenAbsent && (absent || found->is_null())) {
        return;
      }
      if (absent) {
        failure = DecodeError{DecodeErrorKind::keyNotFound, path.render(),
                              "no value associated with key " + std::string(f.key)};
        return;
      }
      if (found->is_null()) {
        failure = DecodeError{DecodeErrorKind::valueNotFound, path.child(f.key).render(),
                              "expected a value but found null"};
        return;
      }
    }
    auto decoded = Coder<M>::decode(*found, path.child(f.key));
    if (!decoded) {
      failure = std::move(decoded.error());
      return;
    }
    value.*(f.member) = std::move(*decoded);
  }
};

std::string dump(const Json& json, Format format = {});
// Parses text; malformed text is a data-corrupted error.
Expected<Json, DecodeError> parse(std::string_view text);

template <class T>
Expected<Json, EncodeError> toJson(const T& value) {
  Encoder encoder;
  Json json = Coder<T>::encode(value, encoder, CodingPath());
  if (encoder.error())
    return Unexpected<EncodeError>(*encoder.error());
  return json;
}

template <class T>
Expected<std::string, EncodeError> encode(const T& value, Format format = {}) {
  return toJson(value).map([&](const Json& json) { return dump(json, format); });
}

template <class T>
Expected<T, DecodeError> fromJson(const Json& json) {
  return Coder<T>::decode(json, CodingPath());
}

template <class T>
Expected<T, DecodeError> decode(std::string_view text) {
  return parse(text).and_then([](const Json& json) { return fromJson<T>(json); });
}

// Readers of stored maps and lists that drop entries which do not decode (an unknown enum
// text, a malformed element) instead of failing the whole value. A value that is not a map
// (or list) at all is still a type mismatch.
template <class K, class V>
Expected<std::map<K, V>, DecodeError> decodeMapDroppingInvalid(const Json& j,
                                                               const CodingPath& path = {}) {
  if (!j.is_object())
    return typeMismatch(path, "Dictionary", j);
  std::map<K, V> values;
  for (const auto& [text, element] : j.items()) {
    auto key = KeyCoder<K>::decode(text);
    if (!key)
      continue;
    auto value = Coder<V>::decode(element, path.child(text));
    if (!value)
      continue;
    values.emplace(std::move(*key), std::move(*value));
  }
  return values;
}

template <class T>
Expected<std::vector<T>, DecodeError> decodeListDroppingInvalid(const Json& j,
                                                                const CodingPath& path = {}) {
  if (!j.is_array())
    return typeMismatch(path, "Array", j);
  std::vector<T> values;
  for (std::size_t i = 0; i < j.size(); ++i) {
    if (auto value = Coder<T>::decode(j[i], path.child(i)))
      values.push_back(std::move(*value));
  }
  return values;
}

}  // namespace lumaro::json
