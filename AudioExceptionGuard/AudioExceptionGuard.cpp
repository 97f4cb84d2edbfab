#include "AudioExceptionGuard/AudioExceptionGuard.h"

#include <cstdint>
#include <utility>

#include "Platform/audio/AudioInputEngine.h"
#include "Platform/audio/AudioOutputEngine.h"

bool KestruneTryPlayAudioPlayerNode(lumaro::platform::AudioPlayerNode& node) noexcept {
  try {
    node.play();
    return true;
  } catch (...) {
    return false;
  }
}

bool KestruneTryInstallInputTap(
    lumaro::platform::AudioInputEngine& node, const lumaro::platform::AudioFormat& format,
    std::function<void(const lumaro::platform::AudioPCMBuffer&)> block) noexcept {
  constexpr std::uint32_t kBus = 0;
  constexpr std::uint32_t kBufferSize = 512;
  try {
    node.installTap(kBus, kBufferSize, format, std::move(block));
    return true;
  } catch (...) {
    return false;
  }
}
