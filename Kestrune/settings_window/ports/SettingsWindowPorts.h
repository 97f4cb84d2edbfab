#pragma once

// What the settings window's widgets and presenters read and ask for, one member per page
// family: each a source of what the family shows and a requests interface for the user's acts,
// adapted once inside SettingsView, which owns the adapters. Qt-free and light: the families'
// port headers declare records and interfaces only. Main queue only.

namespace kestrune {

struct MappingPagePorts;

struct SettingsWindowPorts {
  // The hardware mapping page, its canvas and its panels.
  MappingPagePorts* mapping = nullptr;
};

}  // namespace kestrune
