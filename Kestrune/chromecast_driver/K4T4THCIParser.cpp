#include "Kestrune/chromecast_driver/K4T4THCIParser.h"

#include <algorithm>
#include <array>

#include "AppleRemoteAudioCore/AppleRemotePacketLoggerRecord.h"
#include "Kestrune/chromecast_driver/K4T4THIDMonitor.h"
#include "Kestrune/chromecast_driver/K4T4THIDReport.h"

namespace kestrune {

namespace {

namespace core = lumaro::remoteaudio;

constexpr std::uint8_t disconnectionCompleteCode = 0x05;
constexpr std::uint8_t attErrorResponse = 0x01;
constexpr std::uint8_t attReadRequest = 0x0A;
constexpr std::uint8_t attReadResponse = 0x0B;
// L2CAP length 3 on the ATT channel, then the Read Request opcode; the attribute handle follows.
constexpr std::array<std::uint8_t, 5> readRequestStart = {0x03, 0x00, 0x04, 0x00, attReadRequest};
constexpr std::size_t readRequestBytes = readRequestStart.size() + 2;
constexpr std::size_t buttonPDUBytes = 5;

}  // namespace

void K4T4THCIParser::identify(std::span<const std::uint8_t> serial) {
  if (serial.size() < kMinimumSerialBytes || serial.size() > kMaximumSerialBytes)
    return;
  if (expectedSerial_ && std::ranges::equal(*expectedSerial_, serial))
    return;
  *this = K4T4THCIParser();
  expectedSerial_ = lumaro::Bytes(serial.begin(), serial.end());
}

void K4T4THCIParser::beginIdentityWindow(lumaro::MonotonicTime now) {
  if (!expectedSerial_ || handle_ || identityConflict_)
    return;
  identityDeadline_ = lumaro::saturatingAdd(now, kIdentityWindow);
  readRequests_.clear();
  receiveFragments_.clear();
}

std::vector<K4T4THCIParser::Edge> K4T4THCIParser::consume(std::span<const std::uint8_t> record,
                                                          lumaro::MonotonicTime now) {
  if (!expectedSerial_ || identityConflict_)
    return {};
  if (record.size() < core::kRecordPayloadOffset || record.size() > kMaximumRecordBytes ||
      core::recordLength(record) != record.size() - core::kRecordLengthFieldBytes)
    return {};
  const std::uint8_t type = record[core::kRecordTypeOffset];
  const auto payload = record.subspan(core::kRecordPayloadOffset);
  if (type == core::kRecordTypeHCIEvent)
    return consumeEvent(payload);
  if (type != core::kRecordTypeACLSent && type != core::kRecordTypeACLReceived)
    return {};
  const auto header = core::readACLHeader(payload);
  if (!header || header->dataLength != payload.size() - core::kACLHeaderBytes)
    return {};
  const auto data = payload.subspan(core::kACLHeaderBytes);
  if (type == core::kRecordTypeACLSent) {
    if (windowOpen(now))
      consumeSent(header->handle, header->boundary, data);
    return {};
  }
  return consumeReceived(header->handle, header->boundary, data, now);
}

std::vector<K4T4THCIParser::Edge> K4T4THCIParser::consumeEvent(
    std::span<const std::uint8_t> payload) {
  // Disconnection Complete with success: code, parameter length 4, status 0, handle, reason.
  if (payload.size() != 6 || payload[0] != disconnectionCompleteCode || payload[1] != 0x04 ||
      payload[2] != 0x00)
    return {};
  const auto handle = static_cast<std::uint16_t>(payload[3] | ((payload[4] & 0x0F) << 8));
  if (handle_ == handle) {
    std::vector<Edge> edges = cancelPressed();
    *this = K4T4THCIParser();
    return edges;
  }
  readRequests_.erase(handle);
  receiveFragments_.erase(handle);
  return {};
}

void K4T4THCIParser::consumeSent(std::uint16_t handle, std::uint8_t boundary,
                                 std::span<const std::uint8_t> data) {
  if (boundary == core::kACLContinuation || data.size() != readRequestBytes ||
      !std::ranges::equal(data.first(readRequestStart.size()), readRequestStart))
    return;
  if (readRequests_.size() < kMaximumHandles)
    readRequests_.insert(handle);
}

std::vector<K4T4THCIParser::Edge> K4T4THCIParser::consumeReceived(
    std::uint16_t handle, std::uint8_t boundary, std::span<const std::uint8_t> data,
    lumaro::MonotonicTime now) {
  const bool bound = handle_ == handle;
  if (!bound && !(windowOpen(now) && readRequests_.contains(handle)))
    return {};
  const auto pdu = receiveATT(data, boundary, handle);
  if (!pdu || pdu->empty())
    return {};
  const std::uint8_t opcode = pdu->front();
  if (opcode == attReadResponse || opcode == attErrorResponse) {
    if (!windowOpen(now))
      return {};
    const bool requested = readRequests_.erase(handle) > 0;
    if (opcode != attReadResponse || !requested ||
        !std::ranges::equal(std::span(*pdu).subspan(1), *expectedSerial_))
      return {};
    if (!handle_ || bound) {
      handle_ = handle;
      return {};
    }
    // The serial answered on a second connection: which one is the remote cannot be told.
    std::vector<Edge> edges = cancelPressed();
    *this = K4T4THCIParser();
    identityConflict_ = true;
    return edges;
  }
  if ((opcode == core::kATTNotification || opcode == core::kATTIndication) && bound)
    return consumeButton(*pdu);
  return {};
}

std::vector<K4T4THCIParser::Edge> K4T4THCIParser::consumeButton(std::span<const std::uint8_t> pdu) {
  if (pdu.size() < 3 || core::littleEndian16(pdu, 1) != kButtonAttribute)
    return {};
  if (pdu.size() != buttonPDUBytes)
    return cancelPressed();
  const std::uint16_t usage = core::littleEndian16(pdu, 3);
  if (usage == 0) {
    if (!pressed_)
      return {};
    const Edge ended{*pressed_, ChromecastRemoteControlPhase::ended};
    pressed_.reset();
    return {ended};
  }
  const auto control = K4T4THIDMonitor::control(K4T4THIDReport::consumerPage, usage);
  if (!control)
    return cancelPressed();
  if (pressed_ == control)
    return {};
  std::vector<Edge> edges;
  if (pressed_)
    edges.push_back({*pressed_, ChromecastRemoteControlPhase::ended});
  edges.push_back({*control, ChromecastRemoteControlPhase::began});
  pressed_ = control;
  return edges;
}

std::optional<lumaro::Bytes> K4T4THCIParser::receiveATT(std::span<const std::uint8_t> data,
                                                        std::uint8_t boundary,
                                                        std::uint16_t handle) {
  if (boundary == core::kACLContinuation) {
    auto node = receiveFragments_.extract(handle);
    if (node.empty())
      return std::nullopt;
    Fragment& fragment = node.mapped();
    if (fragment.bytes.size() + data.size() > fragment.size)
      return std::nullopt;
    fragment.bytes.insert(fragment.bytes.end(), data.begin(), data.end());
    if (fragment.bytes.size() == fragment.size)
      return std::move(fragment.bytes);
    receiveFragments_.insert(std::move(node));
    return std::nullopt;
  }
  receiveFragments_.erase(handle);
  if (data.size() < core::kL2CAPHeaderBytes || core::littleEndian16(data, 2) != core::kATTChannel)
    return std::nullopt;
  const std::size_t length = core::littleEndian16(data, 0);
  const auto pdu = data.subspan(core::kL2CAPHeaderBytes);
  if (length < 1 || length > kMaximumL2CAPLength || length < pdu.size())
    return std::nullopt;
  if (pdu.size() == length)
    return lumaro::Bytes(pdu.begin(), pdu.end());
  if (receiveFragments_.size() < kMaximumHandles)
    receiveFragments_.insert({handle, Fragment{.size = length, .bytes = {pdu.begin(), pdu.end()}}});
  return std::nullopt;
}

std::vector<K4T4THCIParser::Edge> K4T4THCIParser::cancelPressed() {
  if (!pressed_)
    return {};
  const Edge cancelled{*pressed_, ChromecastRemoteControlPhase::cancelled};
  pressed_.reset();
  return {cancelled};
}

}  // namespace kestrune
