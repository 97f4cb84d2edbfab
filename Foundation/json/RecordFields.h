#pragma once

// Describes a record's JSON form by its fields, in member order, without pulling in the JSON
// library: a light header that record headers may include.
//
//   template <> struct lumaro::json::RecordFields<Shortcut> {
//     static constexpr auto fields = std::make_tuple(
//         lumaro::json::field("keyCode", &Shortcut::keyCode),
//         lumaro::json::field("characters", &Shortcut::characters));   // std::optional member
//   };
//
// A std::optional member is left out when absent and read as absent when its key is missing
// or null. A fieldOr member keeps its default value when its key is missing or null.

#include <string_view>
#include <tuple>

namespace lumaro::json {

template <class T>
struct RecordFields;

template <class T>
concept Record = requires {
  RecordFields<T>::fields;
};

enum class FieldRule { required, defaultWhenAbsent };

template <class Owner, class Member>
struct Field {
  std::string_view key;
  Member Owner::*member;
  FieldRule rule = FieldRule::required;
};

template <class Owner, class Member>
constexpr Field<Owner, Member> field(std::string_view key, Member Owner::*member) {
  return {key, member, FieldRule::required};
}

template <class Owner, class Member>
constexpr Field<Owner, Member> fieldOr(std::string_view key, Member Owner::*member) {
  return {key, member, FieldRule::defaultWhenAbsent};
}

}  // namespace lumaro::json
