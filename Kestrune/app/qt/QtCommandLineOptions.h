#pragma once

// The command-line options Qt's application objects take themselves (QGuiApplication's and
// QApplication's documented ones), which the process entry lets through to Qt rather than
// refusing them. Any thread.

#include <span>

#include "Kestrune/app/CommandLine.h"

namespace kestrune {

std::span<const ToolkitOption> qtCommandLineOptions();

}  // namespace kestrune
