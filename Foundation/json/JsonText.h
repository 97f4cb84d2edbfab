#pragma once

// The light side of JSON coding: its errors and output form, and the JSON text of values through
// plain functions, so that a file which uses a record, or checks its JSON text, does not compile
// the JSON library. A coded record declares, beside it and in its namespace,
//
//   lumaro::json::EncodeResult encodeJson(const Shortcut& shortcut, lumaro::json::Format format);
//   lumaro::json::DecodeResult<Shortcut> decodeJson(std::string_view text,
//                                                   lumaro::json::As<Shortcut>);
//
// and defines them in its library's coding unit, the one .cpp that includes Json.h, as
// `return lumaro::json::encode(shortcut, format);` and
// `return lumaro::json::decode<Shortcut>(text);`. Callers write encodeText(shortcut) and
// decodeText<Shortcut>(text). String-valued enumerations need no declarations: their text is
// their raw value, coded here.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "Foundation/EnumTable.h"
#include "Foundation/Expected.h"

namespace lumaro::json {

enum class DecodeErrorKind { typeMismatch, valueNotFound, keyNotFound, dataCorrupted };

std::string_view toString(DecodeErrorKind kind);

struct DecodeError {
  DecodeErrorKind kind = DecodeErrorKind::dataCorrupted;
  std::string codingPath;  // "profiles[2].name"; empty at the top level
  std::string detail;

  std::string description() const;
  friend bool operator==(const DecodeError&, const DecodeError&) = default;
};

struct EncodeError {
  std::string codingPath;
  std::string detail;
  friend bool operator==(const EncodeError&, const EncodeError&) = default;
};

// Where a value sits in the document; rendered only when an error is reported.
class CodingPath {
 public:
  CodingPath() = default;
  CodingPath child(std::string_view key) const { return CodingPath(this, key, kNoIndex); }
  CodingPath child(std::size_t index) const { return CodingPath(this, {}, index); }
  std::string render() const;

 private:
  static constexpr std::size_t kNoIndex = static_cast<std::size_t>(-1);
  CodingPath(const CodingPath* parent, std::string_view key, std::size_t index)
      : parent_(parent), key_(key), index_(index) {}
  const CodingPath* parent_ = nullptr;
  std::string_view key_;
  std::size_t index_ = kNoIndex;
};

inline Unexpected<DecodeError> decodeFailure(DecodeErrorKind kind, const CodingPath& path,
                                             std::string detail) {
  return Unexpected<DecodeError>(DecodeError{kind, path.render(), std::move(detail)});
}

// Output form, chosen per call.
struct Format {
  bool pretty = false;      // two-space indent, "key" : value
  bool sortedKeys = false;  // keys in byte order instead of member order
};

using EncodeResult = Expected<std::string, EncodeError>;
template <class T>
using DecodeResult = Expected<T, DecodeError>;

// Picks the decoding overload of T.
template <class T>
struct As {};

// The JSON text of a string: quoted, with the escapes JSON needs.
std::string stringLiteral(std::string_view text);
// The string that a JSON text holds; anything else is a decode error.
DecodeResult<std::string> decodeString(std::string_view text);

// An enumeration's member from its raw value; a text that names no member fails, unless the
// table gives a member for such texts (EnumTable.h, `decodingFallback`).
template <TabledEnum E>
DecodeResult<E> enumFromRaw(std::string_view raw, const CodingPath& path) {
  if (auto value = fromRaw<E>(raw)) {
    return *value;
  }
  if constexpr (HasDecodingFallback<E>) {
    return EnumTable<E>::decodingFallback(raw);
  } else {
    return decodeFailure(DecodeErrorKind::dataCorrupted, path,
                         "cannot initialize from invalid raw value " + std::string(raw));
  }
}

template <TabledEnum E>
EncodeResult encodeJson(E value, Format) {
  return stringLiteral(toRaw(value));
}

template <TabledEnum E>
DecodeResult<E> decodeJson(std::string_view text, As<E>) {
  return decodeString(text).and_then(
      [](const std::string& raw) { return enumFromRaw<E>(raw, CodingPath()); });
}

template <class T>
EncodeResult encodeText(const T& value, Format format = {}) {
  return encodeJson(value, format);
}

template <class T>
DecodeResult<T> decodeText(std::string_view text) {
  return decodeJson(text, As<T>{});
}

}  // namespace lumaro::json
