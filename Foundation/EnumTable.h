#pragma once

// String-valued enumerations: one raw-value table per enumeration, specialised as
//   template <> struct lumaro::EnumTable<Button> {
//     static constexpr std::array entries{std::pair{Button::ok, std::string_view("ok")}, ...};
//   };
// An enumeration whose stored texts may name no member, and that reads such texts as one of its
// members, adds to its table
//     static constexpr Button decodingFallback(std::string_view text);
// which the JSON reader asks for a text that matches no raw value. fromRaw stays exact.

#include <array>
#include <concepts>
#include <optional>
#include <string_view>
#include <utility>

namespace lumaro {

template <class E>
struct EnumTable;

template <class E>
concept TabledEnum = requires {
  EnumTable<E>::entries;
};

template <class E>
concept HasDecodingFallback = TabledEnum<E> && requires(std::string_view text) {
  { EnumTable<E>::decodingFallback(text) } -> std::same_as<E>;
};

template <TabledEnum E>
constexpr std::string_view toRaw(E value) {
  for (const auto& [member, raw] : EnumTable<E>::entries) {
    if (member == value) {
      return raw;
    }
  }
  return {};
}

template <TabledEnum E>
constexpr std::optional<E> fromRaw(std::string_view raw) {
  for (const auto& [member, text] : EnumTable<E>::entries) {
    if (text == raw) {
      return member;
    }
  }
  return std::nullopt;
}

// Every member in table order.
template <TabledEnum E>
constexpr auto allCases() {
  std::array<E, EnumTable<E>::entries.size()> members{};
  for (std::size_t i = 0; i < members.size(); ++i) {
    members[i] = EnumTable<E>::entries[i].first;
  }
  return members;
}

}  // namespace lumaro
