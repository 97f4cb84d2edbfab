#pragma once

// Decodes the Siri Remote's Opus voice packets into signed 16-bit mono samples through libopus,
// which is found and opened at run time rather than linked: the first readable file of a fixed
// search order is opened, three functions are bound by name and one mono decoder is made. One
// owner, one thread at a time.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lumaro::platform {
struct ProcessEnvironment;
}

namespace lumaro::remoteaudio {

// The variable that names a libopus to use before the usual locations.
inline constexpr std::string_view kOpusLibraryVariable = "LUMARO_OPUS_LIBRARY";

// The files tried for libopus, in order, leaving out absent entries: the caller's path, the
// variable's value (an empty value counts as present), "libopus.so.0" beside the executable,
// then the system's locations.
std::vector<std::string> opusLibraryCandidates(const std::optional<std::string>& libraryPath,
                                               const std::optional<std::string>& variableValue,
                                               const std::optional<std::string>& executablePath);

// The first candidate that names a readable regular file.
std::optional<std::string> firstReadableCandidate(std::span<const std::string> candidates);

class AppleRemoteOpusDecoder final {
 public:
  // Room of one decode call: 120 ms at 16 kHz.
  static constexpr std::int32_t kMaximumFrameSamples = 1920;

  // A decoder over the first readable candidate of the search for libopus, or nothing when that
  // file does not open as libopus or refuses the decoder (later candidates are not tried).
  static std::unique_ptr<AppleRemoteOpusDecoder> create(
      std::int32_t sampleRate, const std::optional<std::string>& libraryPath,
      const platform::ProcessEnvironment& environment);
  // The same over a candidate list the caller made.
  static std::unique_ptr<AppleRemoteOpusDecoder> create(std::int32_t sampleRate,
                                                        std::span<const std::string> candidates);

  AppleRemoteOpusDecoder(const AppleRemoteOpusDecoder&) = delete;
  AppleRemoteOpusDecoder& operator=(const AppleRemoteOpusDecoder&) = delete;
  // Destroys the decoder state, then closes the library.
  ~AppleRemoteOpusDecoder();

  // The samples of one packet; nothing for an empty packet (libopus is not called) or an error.
  std::optional<std::vector<std::int16_t>> decode(std::span<const std::uint8_t> packet);
  // The concealment of one lost packet of `frameSamples` samples (not negative); empty on error.
  std::vector<std::int16_t> conceal(std::int32_t frameSamples);

  std::int32_t sampleRate() const { return sampleRate_; }

 private:
  struct Binding;
  AppleRemoteOpusDecoder(std::unique_ptr<Binding> binding, std::int32_t sampleRate);

  std::unique_ptr<Binding> binding_;
  std::int32_t sampleRate_;
};

}  // namespace lumaro::remoteaudio
