#include "Foundation/NotificationCenter.h"

#include <utility>

namespace lumaro {

void NotificationCenter::post(std::string_view name, std::optional<NotificationUserInfo> userInfo) {
  posted_.emit(Notification{std::string(name), std::move(userInfo)});
}

Subscription NotificationCenter::addObserver(std::string name,
                                             std::function<void(const Notification&)> observer) {
  return posted_.connect(
      [name = std::move(name), observer = std::move(observer)](const Notification& notification) {
        if (notification.name == name) {
          observer(notification);
        }
      });
}

}  // namespace lumaro
