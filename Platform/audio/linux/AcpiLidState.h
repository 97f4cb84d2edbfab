#pragma once

// The laptop lid as the ACPI button driver reports it: one folder per lid under
// /proc/acpi/button/lid, each with a "state" file reading "state:      open" or "closed". Any
// thread.

#include <filesystem>

namespace lumaro::platform {

inline constexpr const char* kAcpiLidFolder = "/proc/acpi/button/lid";

// True when some lid in `folder` reports itself closed; false without a lid or a readable state.
bool isAcpiLidClosed(const std::filesystem::path& folder = kAcpiLidFolder);

}  // namespace lumaro::platform
