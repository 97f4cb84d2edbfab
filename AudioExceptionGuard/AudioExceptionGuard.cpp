#include "AudioExceptionGuard/AudioExceptionGuard.h"

#include "Platform/audio/AudioOutputEngine.h"

bool KestruneTryPlayAudioPlayerNode(lumaro::platform::AudioPlayerNode& node) noexcept {
  try {
    node.play();
    return true;
  } catch (...) {
    return false;
  }
}
