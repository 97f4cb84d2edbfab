#pragma once

// The process's in-process notifications: a name, no sender and an optional user info of plain
// values, delivered at once to every observer of that name in the order they were added. The
// composition root makes the one default centre and hands it to whoever posts or observes. Main
// queue only.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "Foundation/Signal.h"

namespace lumaro {

using NotificationValue = std::variant<bool, std::int64_t, double, std::string>;
using NotificationUserInfo = std::map<std::string, NotificationValue, std::less<>>;

struct Notification {
  std::string name;
  std::optional<NotificationUserInfo> userInfo;
};

class NotificationCenter final {
 public:
  NotificationCenter() = default;
  NotificationCenter(const NotificationCenter&) = delete;
  NotificationCenter& operator=(const NotificationCenter&) = delete;

  void post(std::string_view name, std::optional<NotificationUserInfo> userInfo = std::nullopt);
  // Observes the notifications of one name until the subscription ends.
  [[nodiscard]] Subscription addObserver(std::string name,
                                         std::function<void(const Notification&)> observer);

 private:
  Signal<Notification> posted_;
};

}  // namespace lumaro
