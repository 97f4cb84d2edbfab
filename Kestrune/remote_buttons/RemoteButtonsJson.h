#pragma once

// Everything needed to code the records of remote buttons to and from JSON (bindings,
// configured actions, shortcuts, application profiles with their scroll regions, interaction
// settings and gesture timings). Include from .cpp files only: it pulls in the JSON library.

#include "Foundation/json/Json.h"
#include "Kestrune/keyboard/ScrollRegionTargetJson.h"
#include "Kestrune/remote_buttons/ConfiguredButtonAction.h"
#include "Kestrune/remote_buttons/CustomApplicationProfile.h"
#include "Kestrune/remote_buttons/RemoteButtonInteractionSettingsJson.h"
#include "Kestrune/remote_buttons/UnifiedButtonBinding.h"
