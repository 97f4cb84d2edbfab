#include "Kestrune/app/qt/QtCommandLineOptions.h"

#include <array>

namespace kestrune {

namespace {

// QGuiApplication's options, its X11 platform's, then QApplication's.
constexpr std::array kQtOptions{
    ToolkitOption{.name = "-platform", .valueFollows = true},
    ToolkitOption{.name = "-platformpluginpath", .valueFollows = true},
    ToolkitOption{.name = "-platformtheme", .valueFollows = true},
    ToolkitOption{.name = "-plugin", .valueFollows = true},
    ToolkitOption{.name = "-qmljsdebugger", .valueJoined = true},
    ToolkitOption{.name = "-qwindowgeometry", .valueFollows = true},
    ToolkitOption{.name = "-qwindowicon", .valueFollows = true},
    ToolkitOption{.name = "-qwindowtitle", .valueFollows = true},
    ToolkitOption{.name = "-reverse"},
    ToolkitOption{.name = "-session", .valueFollows = true},
    ToolkitOption{.name = "-display", .valueFollows = true},
    ToolkitOption{.name = "-geometry", .valueFollows = true},
    ToolkitOption{.name = "-style", .valueFollows = true, .valueJoined = true},
    ToolkitOption{.name = "-stylesheet", .valueFollows = true, .valueJoined = true},
    ToolkitOption{.name = "-widgetcount"},
};

}  // namespace

std::span<const ToolkitOption> qtCommandLineOptions() {
  return kQtOptions;
}

}  // namespace kestrune
