#include "tests/support/PacketLoggerWriter.h"

#include <fstream>
#include <stdexcept>

#include "tests/support/ToolOutput.h"

namespace lumaro::test {

namespace {

void pklgAppend16(Bytes& bytes, std::uint16_t value) {
  bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
  bytes.push_back(static_cast<std::uint8_t>(value >> 8));
}

std::vector<std::string> pklgSplit(std::string_view text, char separator) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find(separator, start);
    pieces.emplace_back(text.substr(start, end - start));
    if (end == std::string_view::npos)
      return pieces;
    start = end + 1;
  }
}

}  // namespace

Bytes hexBytes(std::string_view text) {
  std::string digits;
  for (const char c : text) {
    if (c != ' ')
      digits.push_back(c);
  }
  auto bytes = fromHex(digits);
  if (!bytes)
    throw std::invalid_argument("not hexadecimal bytes: " + std::string(text));
  return *bytes;
}

Bytes joined(std::initializer_list<std::span<const std::uint8_t>> parts) {
  Bytes bytes;
  for (const auto part : parts)
    bytes.insert(bytes.end(), part.begin(), part.end());
  return bytes;
}

Bytes pklgRecord(std::uint8_t type, std::span<const std::uint8_t> payload,
                 std::uint64_t timestamp) {
  const auto length = static_cast<std::uint32_t>(payload.size() + 9);
  Bytes record;
  for (int shift = 24; shift >= 0; shift -= 8)
    record.push_back(static_cast<std::uint8_t>(length >> shift));
  for (int shift = 56; shift >= 0; shift -= 8)
    record.push_back(static_cast<std::uint8_t>(timestamp >> shift));
  record.push_back(type);
  record.insert(record.end(), payload.begin(), payload.end());
  return record;
}

Bytes aclPacket(std::uint16_t handle, std::uint8_t boundary, std::span<const std::uint8_t> data) {
  Bytes packet;
  pklgAppend16(packet, static_cast<std::uint16_t>((handle & 0x0FFF) | (boundary << 12)));
  pklgAppend16(packet, static_cast<std::uint16_t>(data.size()));
  packet.insert(packet.end(), data.begin(), data.end());
  return packet;
}

Bytes l2capFrame(std::span<const std::uint8_t> pdu, std::uint16_t channel) {
  Bytes frame;
  pklgAppend16(frame, static_cast<std::uint16_t>(pdu.size()));
  pklgAppend16(frame, channel);
  frame.insert(frame.end(), pdu.begin(), pdu.end());
  return frame;
}

Bytes attHandleValue(std::uint16_t attribute, std::span<const std::uint8_t> value,
                     std::uint8_t opcode) {
  Bytes pdu{opcode};
  pklgAppend16(pdu, attribute);
  pdu.insert(pdu.end(), value.begin(), value.end());
  return pdu;
}

void writePklg(const std::filesystem::path& path, std::span<const Bytes> records) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  for (const Bytes& record : records)
    file.write(reinterpret_cast<const char*>(record.data()),
               static_cast<std::streamsize>(record.size()));
  if (!file.flush())
    throw std::runtime_error("cannot write " + path.string());
}

bool tsharkAvailable() {
  return !commandOutput("tshark -v 2>/dev/null").empty();
}

std::vector<std::vector<std::string>> tsharkFields(const std::filesystem::path& file,
                                                   const std::vector<std::string>& fields) {
  std::string command = "tshark -r '" + file.string() + "' -T fields -E separator=/t";
  for (const std::string& field : fields)
    command += " -e " + field;
  command += " 2>/dev/null";
  std::vector<std::vector<std::string>> rows;
  const std::string output = commandOutput(command);
  for (const std::string& line : pklgSplit(output, '\n')) {
    if (!line.empty())
      rows.push_back(pklgSplit(line, '\t'));
  }
  return rows;
}

}  // namespace lumaro::test
