// The login-item switch over the simulated host: requests that change nothing, the failure
// flag and its two log lines, and refreshing the mirror.

#include "Kestrune/settings/LoginItemService.h"

#include <gtest/gtest.h>

#include "Foundation/Log.h"
#include "Platform/login_item/sim/SimLoginItem.h"

namespace kestrune {
namespace {

using lumaro::platform::LoginItemStatus;
using lumaro::platform::SimLoginItem;
using Status = LoginItemRegistrationStatus;

TEST(LoginItemService, HostStatusesMapToTheMirror) {
  const std::pair<LoginItemStatus, Status> cases[] = {
      {LoginItemStatus::notRegistered, Status::notRegistered},
      {LoginItemStatus::enabled, Status::enabled},
      {LoginItemStatus::requiresApproval, Status::requiresApproval},
      {LoginItemStatus::notFound, Status::notRegistered},
  };
  for (const auto& [host, mirrored] : cases) {
    SimLoginItem item(host);
    LoginItemService service(item);
    EXPECT_EQ(service.status.get(), mirrored);
    EXPECT_FALSE(service.didFailToUpdate.get());
  }
  EXPECT_TRUE(countsAsOn(Status::requiresApproval));
  EXPECT_FALSE(countsAsOn(Status::notRegistered));
}

TEST(LoginItemService, RequestingTheCurrentStateDoesNothing) {
  struct Case {
    LoginItemStatus host;
    bool requested;
  };
  for (const auto& c :
       {Case{LoginItemStatus::requiresApproval, true}, Case{LoginItemStatus::enabled, true},
        Case{LoginItemStatus::notRegistered, false}, Case{LoginItemStatus::notFound, false}}) {
    SimLoginItem item(c.host);
    LoginItemService service(item);
    service.didFailToUpdate = true;
    service.setEnabled(c.requested);
    EXPECT_EQ(item.registerCount() + item.unregisterCount(), 0);
    EXPECT_TRUE(service.didFailToUpdate.get());  // left as it was
  }
}

TEST(LoginItemService, RequestOutcomes) {
  struct Case {
    const char* name;
    LoginItemStatus initial;
    bool requested;
    bool fails;
    LoginItemStatus leaving;
    Status status;
    bool failed;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"registered",
       LoginItemStatus::notRegistered,
       true,
       false,
       LoginItemStatus::enabled,
       Status::enabled,
       false,
       {}},
      {"registered but not found afterwards",
       LoginItemStatus::notRegistered,
       true,
       false,
       LoginItemStatus::notFound,
       Status::notRegistered,
       true,
       {"LOGIN ITEM status_mismatch requested_enabled=true"}},
      {"failed, yet waiting for approval",
       LoginItemStatus::notRegistered,
       true,
       true,
       LoginItemStatus::requiresApproval,
       Status::requiresApproval,
       false,
       {"LOGIN ITEM update_failed requested_enabled=true"}},
      {"failed to unregister",
       LoginItemStatus::enabled,
       false,
       true,
       LoginItemStatus::enabled,
       Status::enabled,
       true,
       {"LOGIN ITEM update_failed requested_enabled=false"}},
      {"unregistered but still enabled",
       LoginItemStatus::enabled,
       false,
       false,
       LoginItemStatus::enabled,
       Status::enabled,
       true,
       {"LOGIN ITEM status_mismatch requested_enabled=false"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    lumaro::ScopedLogCapture log;
    SimLoginItem item(c.initial);
    LoginItemService service(item);
    if (c.fails) {
      item.failNextRequest(c.leaving);
    } else {
      item.leaveStatusAfterNextRequest(c.leaving);
    }
    service.setEnabled(c.requested);
    EXPECT_EQ(service.status.get(), c.status);
    EXPECT_EQ(service.didFailToUpdate.get(), c.failed);
    EXPECT_EQ(log.linesStartingWith("LOGIN ITEM"), c.lines);
  }
}

TEST(LoginItemService, RefreshReadsTheHostAndClearsTheFlagOnlyWhenAsked) {
  SimLoginItem item;
  LoginItemService service(item);
  item.leaveStatusAfterNextRequest(LoginItemStatus::notRegistered);
  service.setEnabled(true);
  ASSERT_TRUE(service.didFailToUpdate.get());

  item.setStatus(LoginItemStatus::requiresApproval);
  service.refresh(false);
  EXPECT_EQ(service.status.get(), Status::requiresApproval);
  EXPECT_TRUE(service.didFailToUpdate.get());
  service.refresh(true);
  EXPECT_FALSE(service.didFailToUpdate.get());
}

}  // namespace
}  // namespace kestrune
