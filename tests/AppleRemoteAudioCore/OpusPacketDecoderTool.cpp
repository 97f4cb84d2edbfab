// Decodes Opus packets from standard input (each behind its length as 32-bit little-endian) with
// the system's decoder binding at the rate of the first argument, and writes the samples to
// standard output as 16-bit little-endian. For checks against other Opus tools.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include "AppleRemoteAudioCore/AppleRemoteOpusDecoder.h"
#include "Platform/environment/ProcessEnvironment.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: opus_packet_decoder RATE < packets > samples\n", stderr);
    return 2;
  }
  const auto environment = lumaro::platform::ProcessEnvironment::current(argc, argv);
  auto decoder = lumaro::remoteaudio::AppleRemoteOpusDecoder::create(
      static_cast<std::int32_t>(std::atoi(argv[1])), std::nullopt, environment);
  if (!decoder) {
    std::fputs("no libopus could be bound\n", stderr);
    return 1;
  }
  std::uint8_t header[4];
  while (std::fread(header, 1, sizeof header, stdin) == sizeof header) {
    const std::uint32_t length = header[0] | (header[1] << 8) | (header[2] << 16) |
                                 (static_cast<std::uint32_t>(header[3]) << 24);
    std::vector<std::uint8_t> packet(length);
    if (std::fread(packet.data(), 1, length, stdin) != length) {
      std::fputs("cut packet\n", stderr);
      return 1;
    }
    const auto samples = decoder->decode(packet);
    if (!samples) {
      std::fputs("a packet did not decode\n", stderr);
      return 1;
    }
    for (const std::int16_t sample : *samples) {
      const auto bits = static_cast<std::uint16_t>(sample);
      std::putchar(bits & 0xFF);
      std::putchar(bits >> 8);
    }
  }
  return 0;
}
