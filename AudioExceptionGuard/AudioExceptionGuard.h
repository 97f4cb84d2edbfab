#pragma once

// The guards around audio-engine calls that report some failures by raising instead of
// returning: each makes its one call and turns anything raised into false, so nothing raised
// leaves it. They log nothing. The caller's thread.

namespace lumaro::platform {
class AudioPlayerNode;
}

// Starts the player node; false when starting raised.
bool KestruneTryPlayAudioPlayerNode(lumaro::platform::AudioPlayerNode& node) noexcept;
