#pragma once

// Writes PacketLogger records, HCI ACL packets and .pklg trace files from test tables, and reads
// such a file back with tshark, the independent reader of Bluetooth traces.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Bytes.h"

namespace lumaro::test {

// Bytes from hexadecimal pairs; spaces between them are allowed ("02 40 00 07").
Bytes hexBytes(std::string_view text);
// Concatenated pieces, for packets built from parts.
Bytes joined(std::initializer_list<std::span<const std::uint8_t>> parts);

// A record: big-endian length, the 8-byte timestamp, the type and the payload.
Bytes pklgRecord(std::uint8_t type, std::span<const std::uint8_t> payload,
                 std::uint64_t timestamp = 0);
// An HCI ACL packet: the 12-bit handle with the boundary flag, the data length and the data.
Bytes aclPacket(std::uint16_t handle, std::uint8_t boundary, std::span<const std::uint8_t> data);
// An L2CAP basic frame: the PDU length, the channel and the PDU.
Bytes l2capFrame(std::span<const std::uint8_t> pdu, std::uint16_t channel = 0x0004);
// An ATT notification (0x1B) or indication (0x1D) of `value` on `attribute`.
Bytes attHandleValue(std::uint16_t attribute, std::span<const std::uint8_t> value,
                     std::uint8_t opcode = 0x1B);

// Writes the records one after another as a .pklg file.
void writePklg(const std::filesystem::path& path, std::span<const Bytes> records);

// Whether tshark can be run.
bool tsharkAvailable();
// One row per frame of the file, one text per field as tshark prints it with -T fields (empty
// where the frame has no such field).
std::vector<std::vector<std::string>> tsharkFields(const std::filesystem::path& file,
                                                   const std::vector<std::string>& fields);

}  // namespace lumaro::test
