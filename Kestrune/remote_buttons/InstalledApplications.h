#pragma once

// Which preset applications are installed, for the action picker. Asks the workspace on every
// call; main queue.

#include <set>
#include <string>

namespace lumaro::platform {
class Workspace;
}

namespace kestrune {

// This application's own bundle identifier always, plus that of every preset application the
// workspace finds, asked in preset order.
std::set<std::string> installedBundleIdentifiers(const lumaro::platform::Workspace& workspace);

}  // namespace kestrune
