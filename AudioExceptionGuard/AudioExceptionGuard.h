#pragma once

// The guards around audio-engine calls that report some failures by raising instead of
// returning: each makes its one call and turns anything raised into false, so nothing raised
// leaves it. They log nothing. The caller's thread.

#include <functional>

namespace lumaro::platform {
class AudioInputEngine;
class AudioPCMBuffer;
class AudioPlayerNode;
struct AudioFormat;
}  // namespace lumaro::platform

// Starts the player node; false when starting raised.
bool KestruneTryPlayAudioPlayerNode(lumaro::platform::AudioPlayerNode& node) noexcept;

// Installs the tap of bus 0 on the engine's input node, delivering 512-frame buffers in
// `format` to `block`; false when installing raised.
bool KestruneTryInstallInputTap(
    lumaro::platform::AudioInputEngine& node, const lumaro::platform::AudioFormat& format,
    std::function<void(const lumaro::platform::AudioPCMBuffer&)> block) noexcept;
