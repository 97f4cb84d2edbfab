#pragma once

// Everything needed to code remote profiles and their mappings to and from JSON. Every file
// that codes a XiaomiRemoteModel must include this header: the model's reader accepts an older
// spelling and refuses other texts as "Unsupported remote model". Include from .cpp files only:
// it pulls in the JSON library.

#include "Foundation/json/Json.h"
#include "Kestrune/remote_buttons/RemoteButtonsJson.h"
#include "Kestrune/remote_profiles/RemoteDeviceProfile.h"
#include "Kestrune/remote_profiles/XiaomiRemoteModel.h"

template <>
struct lumaro::json::Coder<kestrune::XiaomiRemoteModel> {
  // Always the raw value.
  static Json encode(kestrune::XiaomiRemoteModel model, Encoder&, const CodingPath&);
  // The six raw values and "chromecase_voice_remote", read as the Chromecast remote.
  static Expected<kestrune::XiaomiRemoteModel, DecodeError> decode(const Json& json,
                                                                   const CodingPath& path);
};
