#pragma once

// The hardware mapping page's canvas for a remote with buttons to map: the remote mapping canvas
// bound to the window, reading the window through one source, its requests answered by the
// window, its inputs taken again at each refresh. Main thread only.

#include <memory>

#include "Kestrune/settings_window/views/HardwareMappingPage.h"

namespace kestrune {

class MappingRemoteImageResource;
class SettingsView;

// The view and the images outlive the canvas maker.
std::unique_ptr<HardwareMappingCanvas> remoteMappingPageCanvas(SettingsView& view,
                                                               MappingRemoteImageResource& images);

}  // namespace kestrune
