#pragma once

// What the settings window's widgets and presenters read and ask for, one member per page
// family: each a source of what the family shows and a requests interface for the user's acts,
// adapted once inside SettingsView, which owns the adapters. Qt-free and light: the families'
// port headers declare records and interfaces only. Main queue only.

#include "Kestrune/settings_window/ports/AboutPagePorts.h"
#include "Kestrune/settings_window/ports/ApplicationsPagePorts.h"
#include "Kestrune/settings_window/ports/ConnectionPagePorts.h"
#include "Kestrune/settings_window/ports/StatisticsPagePorts.h"
#include "Kestrune/settings_window/ports/TranscriptsPagePorts.h"

namespace kestrune {

struct MappingEditorPorts;
struct MappingPagePorts;
struct WindowPagePorts;

// Made by SettingsView with the adapters, every member bound from the start. The first five
// families are held as their adapters make them; the last three are the adapters' own.
struct SettingsWindowPorts {
  StatisticsPagePorts statistics;
  TranscriptsPagePorts transcripts;
  AboutPagePorts about;
  ConnectionPagePorts connection;
  ApplicationsPagePorts applications;
  // The mapping page's binding and hold editors.
  MappingEditorPorts& mappingEditor;
  // The hardware mapping page, its canvas and its panels.
  MappingPagePorts& mapping;
  // The window's own frame: its sidebar, its routing and its permission alert.
  WindowPagePorts& window;
};

}  // namespace kestrune
