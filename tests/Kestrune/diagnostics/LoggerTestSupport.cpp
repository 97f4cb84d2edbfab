#include "tests/Kestrune/diagnostics/LoggerTestSupport.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "Platform/crypto/AesGcm.h"
#include "Platform/crypto/Hkdf.h"

namespace kestrune::test {

namespace fs = std::filesystem;
using lumaro::Bytes;

namespace {

std::uint32_t bigEndian32(const Bytes& bytes, std::size_t offset) {
  return (std::uint32_t{bytes[offset]} << 24) | (std::uint32_t{bytes[offset + 1]} << 16) |
         (std::uint32_t{bytes[offset + 2]} << 8) | std::uint32_t{bytes[offset + 3]};
}

std::optional<Bytes> openBox(std::span<const std::uint8_t> key, std::span<const std::uint8_t> box,
                             std::span<const std::uint8_t> associatedData) {
  auto sealed = lumaro::platform::AesGcmSealedBox::fromCombined(box);
  if (!sealed) {
    return std::nullopt;
  }
  auto opened = lumaro::platform::AesGcm::open(key, *sealed, associatedData);
  if (!opened) {
    return std::nullopt;
  }
  return *opened;
}

}  // namespace

std::vector<std::string> readLines(const fs::path& path) {
  std::ifstream file(path);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(file, line)) {
    lines.push_back(line + "\n");
  }
  return lines;
}

SegmentContents readSegmentContents(const lumaro::platform::X25519PrivateKey& key,
                                    const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  const Bytes bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  SegmentContents contents;
  if (bytes.size() < DiagnosticLogEnvelope::headerSize) {
    contents.damage = "the header is not whole (" + std::to_string(bytes.size()) + " bytes)";
    return contents;
  }
  const std::span<const std::uint8_t> all(bytes);
  const auto sessionID = all.subspan(6, 16);
  auto secret = key.sharedSecret(all.subspan(22, 32));
  auto wrappingKey = lumaro::platform::hkdfSha256(
      *secret, sessionID, lumaro::bytesOf(DiagnosticLogEnvelope::keyDerivationInfo), 32);
  auto fileKey = openBox(*wrappingKey, all.subspan(58, 60), sessionID);
  if (!fileKey) {
    contents.damage = "the file key does not open";
    return contents;
  }
  std::size_t offset = DiagnosticLogEnvelope::headerSize;
  for (std::uint64_t sequence = 0; offset < bytes.size(); ++sequence) {
    if (bytes.size() - offset < 4 || bytes.size() - offset - 4 < bigEndian32(bytes, offset)) {
      contents.endsInCutRecord = true;
      return contents;
    }
    const std::uint32_t size = bigEndian32(bytes, offset);
    const auto plain = openBox(*fileKey, all.subspan(offset + 4, size),
                               DiagnosticLogEnvelope::associatedData(sessionID, sequence));
    if (!plain) {
      contents.damage = "record " + std::to_string(sequence) + " does not open";
      return contents;
    }
    contents.lines.emplace_back(plain->begin(), plain->end());
    offset += 4 + size;
  }
  return contents;
}

std::vector<std::string> readSegment(const lumaro::platform::X25519PrivateKey& key,
                                     const fs::path& path) {
  auto contents = readSegmentContents(key, path);
  if (contents.damage) {
    ADD_FAILURE() << path << ": " << *contents.damage;
  } else if (contents.endsInCutRecord) {
    ADD_FAILURE() << path << ": the last record is cut short";
  }
  return std::move(contents.lines);
}

std::string messageOf(const std::string& line) {
  const auto seq = line.find(" seq=");
  const auto space = line.find(' ', seq + 1);
  std::string message = line.substr(space + 1);
  if (!message.empty() && message.back() == '\n') {
    message.pop_back();
  }
  return message;
}

long long sequenceOf(const std::string& line) {
  return std::stoll(line.substr(line.find(" seq=") + 5));
}

std::vector<std::string> messagesOf(const std::vector<std::string>& lines) {
  std::vector<std::string> messages;
  for (const auto& line : lines) {
    messages.push_back(messageOf(line));
  }
  return messages;
}

mode_t permissionsOf(const fs::path& path) {
  struct stat info {};
  ::lstat(path.c_str(), &info);
  return info.st_mode & 07777;
}

LoggerTest::LoggerTest() = default;

AppLogger::Configuration LoggerTest::configuration(bool withKey) {
  AppLogger::Configuration configuration(
      queue_, clock_, random_, *reporter_,
      [this](const fs::path& segment) -> lumaro::Expected<void, lumaro::SystemError> {
        retired_.push_back(segment);
        fs::remove(segment);
        return {};
      });
  configuration.logURL = firstSegment();
  configuration.metadata = {4242, "1.4.0", "140"};
  if (withKey) {
    configuration.publicKeyDataProvider = [key = recipient_.publicKey()] {
      return std::optional<Bytes>(Bytes(key.begin(), key.end()));
    };
  } else {
    configuration.publicKeyDataProvider = [] { return std::optional<Bytes>(); };
  }
  return configuration;
}

std::unique_ptr<AppLogger> LoggerTest::makeLogger(bool withKey) {
  return std::make_unique<AppLogger>(configuration(withKey));
}

}  // namespace kestrune::test
