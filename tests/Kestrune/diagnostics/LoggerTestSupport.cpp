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

std::vector<std::string> readSegment(const lumaro::platform::X25519PrivateKey& key,
                                     const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  const Bytes bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::vector<std::string> lines;
  if (bytes.size() < DiagnosticLogEnvelope::headerSize) {
    ADD_FAILURE() << path << ": no header";
    return lines;
  }
  const std::span<const std::uint8_t> all(bytes);
  const auto sessionID = all.subspan(6, 16);
  auto secret = key.sharedSecret(all.subspan(22, 32));
  auto wrappingKey = lumaro::platform::hkdfSha256(
      *secret, sessionID, lumaro::bytesOf(DiagnosticLogEnvelope::keyDerivationInfo), 32);
  auto fileKey = openBox(*wrappingKey, all.subspan(58, 60), sessionID);
  if (!fileKey) {
    ADD_FAILURE() << path << ": the file key does not open";
    return lines;
  }
  std::size_t offset = DiagnosticLogEnvelope::headerSize;
  for (std::uint64_t sequence = 0; offset < bytes.size(); ++sequence) {
    const std::uint32_t size = bigEndian32(bytes, offset);
    const auto plain = openBox(*fileKey, all.subspan(offset + 4, size),
                               DiagnosticLogEnvelope::associatedData(sessionID, sequence));
    if (!plain) {
      ADD_FAILURE() << path << ": record " << sequence << " does not open";
      return lines;
    }
    lines.emplace_back(plain->begin(), plain->end());
    offset += 4 + size;
  }
  return lines;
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

void setModificationDate(const fs::path& path, lumaro::Date date) {
  const double unix = date.unixSeconds();
  struct timespec times[2];
  times[0].tv_sec = static_cast<time_t>(unix);
  times[0].tv_nsec = 0;
  times[1] = times[0];
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

mode_t permissionsOf(const fs::path& path) {
  struct stat info {};
  ::lstat(path.c_str(), &info);
  return info.st_mode & 07777;
}

std::vector<std::string> namesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

LoggerTest::LoggerTest() = default;

AppLogger::Configuration LoggerTest::configuration(bool withKey) {
  AppLogger::Configuration configuration(
      clock_, *reporter_, [this](const fs::path& segment) -> lumaro::Expected<void, LogError> {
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
