#pragma once

// Why the coordinator refreshes the names of the connected remotes: the text is what the refresh
// logs and what it hands a battery request as its reason. Plain value; any thread.

#include <array>
#include <string_view>
#include <utility>

#include "Foundation/EnumTable.h"

namespace kestrune {

enum class RemoteDeviceNameRefreshReason {
  startup,
  connection,
  foreground,
  page,
  peripheralEvent,
};

}  // namespace kestrune

template <>
struct lumaro::EnumTable<kestrune::RemoteDeviceNameRefreshReason> {
  using R = kestrune::RemoteDeviceNameRefreshReason;
  static constexpr std::array entries{
      std::pair{R::startup, std::string_view("startup")},
      std::pair{R::connection, std::string_view("connection")},
      std::pair{R::foreground, std::string_view("foreground")},
      std::pair{R::page, std::string_view("page")},
      std::pair{R::peripheralEvent, std::string_view("peripheral_event")},
  };
};
