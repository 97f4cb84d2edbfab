#include "AppleRemoteAudioCore/AppleRemoteVoiceFrame.h"

#include <algorithm>
#include <array>
#include <vector>

#include <fmt/format.h>

#include "AppleRemoteAudioCore/AppleRemotePacketLoggerRecord.h"

namespace lumaro::remoteaudio {

namespace {

// The ATT channel identifier followed by the notification opcode.
constexpr std::array<std::uint8_t, 3> voiceMarker = {0x04, 0x00, kATTNotification};
constexpr std::string_view dumpWhitespace = " \t\n\r\v\f";
constexpr std::string_view receivedToken = "RECV";
constexpr std::size_t handleTokenLength = 6;
constexpr std::uint8_t voiceTOC = 0xB8;
constexpr std::size_t minimumVoiceOpusBytes = 2;

std::vector<std::string_view> dumpTokens(std::string_view line) {
  std::vector<std::string_view> tokens;
  std::size_t position = 0;
  while (true) {
    const std::size_t start = line.find_first_not_of(dumpWhitespace, position);
    if (start == std::string_view::npos)
      break;
    const std::size_t end = std::min(line.find_first_of(dumpWhitespace, start), line.size());
    tokens.push_back(line.substr(start, end - start));
    position = end;
  }
  return tokens;
}

std::optional<std::uint8_t> hexDigit(char c) {
  if (c >= '0' && c <= '9')
    return static_cast<std::uint8_t>(c - '0');
  if (c >= 'a' && c <= 'f')
    return static_cast<std::uint8_t>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F')
    return static_cast<std::uint8_t>(c - 'A' + 10);
  return std::nullopt;
}

}  // namespace

std::string connectionHandleText(std::uint16_t handle) {
  return fmt::format("0x{:04X}", handle);
}

std::optional<AppleRemoteVoiceFrame> AppleRemoteVoiceFrameParser::parse(std::string_view line) {
  const std::vector<std::string_view> tokens = dumpTokens(line);
  const auto received = std::ranges::find(tokens, receivedToken);
  if (received == tokens.end() || received == tokens.begin() || received + 1 == tokens.end())
    return std::nullopt;
  const std::string_view handle = *(received - 1);
  if (handle.size() != handleTokenLength || !handle.starts_with("0x"))
    return std::nullopt;
  Bytes bytes;
  bytes.reserve(static_cast<std::size_t>(tokens.end() - received));
  for (auto token = received + 1; token != tokens.end(); ++token) {
    if (token->size() != 2)
      return std::nullopt;
    const auto high = hexDigit((*token)[0]);
    const auto low = hexDigit((*token)[1]);
    if (!high || !low)
      return std::nullopt;
    bytes.push_back(static_cast<std::uint8_t>((*high << 4) | *low));
  }
  return parse(bytes, handle);
}

std::optional<AppleRemoteVoiceFrame> AppleRemoteVoiceFrameParser::parse(
    std::span<const std::uint8_t> bytes, std::string_view handle) {
  if (bytes.size() <= 3)
    return std::nullopt;
  const auto found = std::ranges::search(bytes, voiceMarker);
  if (found.empty())
    return std::nullopt;
  const auto i = static_cast<std::size_t>(found.begin() - bytes.begin());
  if (bytes.size() < i + 10)
    return std::nullopt;
  const std::size_t opusBytes = bytes[i + 9];
  if (opusBytes < minimumVoiceOpusBytes || bytes.size() < i + 10 + opusBytes ||
      bytes[i + 10] != voiceTOC)
    return std::nullopt;
  const auto opus = bytes.subspan(i + 10, opusBytes);
  return AppleRemoteVoiceFrame{
      .connectionHandle = std::string(handle),
      .attributeHandle = littleEndian16(bytes, i + 3),
      .sequence = littleEndian16(bytes, i + 7),
      .opusPayload = Bytes(opus.begin(), opus.end()),
  };
}

}  // namespace lumaro::remoteaudio
