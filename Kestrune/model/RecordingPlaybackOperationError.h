#pragma once

// Why a stored recording could not be played: the audio player refused it.

namespace kestrune {

enum class RecordingPlaybackOperationError {
  playerRejected,
};

}  // namespace kestrune
