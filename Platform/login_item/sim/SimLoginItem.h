#pragma once

// A scripted login item: a request succeeds and leaves the status it asks for, unless a test
// scripted its failure or the status it leaves; the opening of its settings is counted. Main
// queue only.

#include <deque>
#include <optional>

#include "Platform/login_item/LoginItem.h"

namespace lumaro::platform {

class SimLoginItem final : public LoginItem {
 public:
  explicit SimLoginItem(LoginItemStatus initial = LoginItemStatus::notRegistered)
      : status_(initial) {}

  LoginItemStatus status() const override { return status_; }
  Expected<void, LoginItemError> registerItem() override;
  Expected<void, LoginItemError> unregisterItem() override;
  // Counted; true.
  bool openSettings() override;

  // The next request fails; with a status, the item is left in it.
  void failNextRequest(std::optional<LoginItemStatus> leaving = std::nullopt);
  // The next request succeeds but leaves this status.
  void leaveStatusAfterNextRequest(LoginItemStatus status);
  // The user or the host changes the registration.
  void setStatus(LoginItemStatus status) { status_ = status; }
  int registerCount() const { return registerCount_; }
  int unregisterCount() const { return unregisterCount_; }
  int openSettingsCount() const { return openSettingsCount_; }

 private:
  struct Script {
    bool fails = false;
    std::optional<LoginItemStatus> leaving;
  };
  Expected<void, LoginItemError> request(const char* operation, LoginItemStatus requested);

  LoginItemStatus status_;
  std::deque<Script> scripts_;
  int registerCount_ = 0;
  int unregisterCount_ = 0;
  int openSettingsCount_ = 0;
};

}  // namespace lumaro::platform
