#pragma once

// Name order as a file manager shows it: numbers inside names compare by value ("Mic 2"
// before "Mic 10"), letter case and width decide only between otherwise equal names, and the
// order of letters follows the user's language.

#include <compare>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace lumaro::platform::text {

// Built once for the user's preferred languages; compare from any thread.
class NumericCollator final {
 public:
  // The first of the preferred languages (BCP 47 or ICU identifiers) chooses the order;
  // none, or one that the collation data does not know, gives the root order.
  explicit NumericCollator(std::span<const std::string> preferredLanguages = {});
  NumericCollator(const NumericCollator&) = delete;
  NumericCollator& operator=(const NumericCollator&) = delete;
  ~NumericCollator();

  // Equal only for identical texts.
  std::strong_ordering compare(std::string_view left, std::string_view right) const;
  bool operator()(std::string_view left, std::string_view right) const {
    return compare(left, right) == std::strong_ordering::less;
  }

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace lumaro::platform::text
