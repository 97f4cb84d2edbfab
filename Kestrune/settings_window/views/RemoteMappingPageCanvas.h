#pragma once

// The hardware mapping page's canvas for a remote with buttons to map: the remote mapping canvas
// over the mapping page's ports, reading their source, its requests carried to theirs, its
// inputs taken again at each refresh. Main thread only.

#include <memory>

#include "Kestrune/settings_window/views/HardwareMappingPage.h"

namespace kestrune {

class MappingRemoteImageResource;
struct MappingPagePorts;

// The ports and the images outlive the canvas maker.
std::unique_ptr<HardwareMappingCanvas> remoteMappingPageCanvas(MappingPagePorts& ports,
                                                               MappingRemoteImageResource& images);

}  // namespace kestrune
