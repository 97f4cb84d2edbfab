#include "Kestrune/remote_buttons/InstalledApplications.h"

#include "Foundation/EnumTable.h"
#include "Kestrune/remote_buttons/ButtonAction.h"
#include "Platform/workspace/Workspace.h"

namespace kestrune {

std::set<std::string> installedBundleIdentifiers(const lumaro::platform::Workspace& workspace) {
  std::set<std::string> installed{std::string(bundleIdentifier(PresetApplication::kestrune))};
  for (PresetApplication application : lumaro::allCases<PresetApplication>()) {
    const std::string_view identifier = bundleIdentifier(application);
    if (workspace.isApplicationInstalled(identifier)) {
      installed.emplace(identifier);
    }
  }
  return installed;
}

}  // namespace kestrune
