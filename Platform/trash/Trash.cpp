#include "Platform/trash/Trash.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <ctime>
#include <string>

#include <fmt/format.h>

namespace lumaro::platform {
namespace fs = std::filesystem;
namespace {

// Longest file name most Linux file systems take; the record adds ".trashinfo" to it.
constexpr std::size_t kMaximumNameLength = 255;
constexpr std::string_view kInfoExtension = ".trashinfo";
constexpr int kMaximumAttempts = 10000;

FileError failure(std::string operation, const fs::path& path, int code = errno) {
  return FileError{std::move(operation), code, path.string()};
}

// The path with every byte outside the URI unreserved set and "/" written as %XX.
std::string escapedPath(const std::string& path) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string escaped;
  for (unsigned char byte : path) {
    const bool unreserved =
        (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
        (byte >= '0' && byte <= '9') ||
        std::string_view("-_.!~*'()/").find(static_cast<char>(byte)) != std::string_view::npos;
    if (unreserved) {
      escaped.push_back(static_cast<char>(byte));
    } else {
      escaped.push_back('%');
      escaped.push_back(kDigits[byte >> 4]);
      escaped.push_back(kDigits[byte & 0x0F]);
    }
  }
  return escaped;
}

// Local time, "YYYY-MM-DDThh:mm:ss".
std::string deletionDate(Date now) {
  const auto seconds = static_cast<std::time_t>(std::floor(now.unixSeconds()));
  std::tm local{};
  ::localtime_r(&seconds, &local);
  char text[32] = {};
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
  return text;
}

// The name of the n-th candidate in files/: the item's own name, then "<name>.2", "<name>.3"
// ..., shortened (at a UTF-8 character boundary) so that its record's name still fits.
std::string candidateName(const std::string& name, int attempt) {
  const std::string suffix = attempt == 1 ? std::string() : fmt::format(".{}", attempt);
  const std::size_t room = kMaximumNameLength - kInfoExtension.size() - suffix.size();
  std::size_t length = std::min(name.size(), room);
  while (length > 0 && length < name.size() &&
         (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80) {
    --length;
  }
  return name.substr(0, length) + suffix;
}

// rename(2) that never replaces an existing entry. Where the file system cannot promise that
// atomically, an existing entry is checked for first.
int renameWithoutReplacing(const fs::path& from, const fs::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
    return 0;
  }
  if (errno != EINVAL && errno != ENOSYS) {
    return errno;
  }
  struct stat existing {};
  if (::lstat(to.c_str(), &existing) == 0) {
    return EEXIST;
  }
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

Expected<void, FileError> writeRecord(const fs::path& infoPath, const std::string& contents) {
  auto file = openNoFollow(infoPath, O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (!file) {
    return unexpected(file.error());
  }
  auto written =
      writeAll(file->get(),
               std::span(reinterpret_cast<const std::uint8_t*>(contents.data()), contents.size()),
               infoPath.string());
  if (written && ::fsync(file->get()) != 0) {
    written = unexpected(failure("fsync", infoPath));
  }
  if (!written) {
    ::unlink(infoPath.c_str());
  }
  return written;
}

}  // namespace

Trash::Trash(fs::path folder, const Clock& clock) : folder_(std::move(folder)), clock_(clock) {}

Expected<fs::path, FileError> Trash::trashItem(const fs::path& path) const {
  std::error_code error;
  fs::path item = fs::absolute(path, error).lexically_normal();
  if (error || path.empty()) {
    return unexpected(failure("trash", path, error ? error.value() : EINVAL));
  }
  if (!item.has_filename()) {
    item = item.parent_path();  // a trailing "/" names the folder itself
  }
  const std::string name = item.filename().string();
  if (name.empty() || name == "." || name == "..") {
    return unexpected(failure("trash", path, EINVAL));  // the root folder
  }
  struct stat status {};
  if (::lstat(item.c_str(), &status) != 0) {
    return unexpected(failure("lstat", item));
  }
  const fs::path filesFolder = folder_ / "files";
  const fs::path infoFolder = folder_ / "info";
  for (const auto& folder : {filesFolder, infoFolder}) {
    if (auto made = createDirectories(folder, 0700); !made) {
      return unexpected(made.error());
    }
  }

  const std::string record = "[Trash Info]\nPath=" + escapedPath(item.string()) +
                             "\nDeletionDate=" + deletionDate(clock_.now()) + "\n";
  for (int attempt = 1; attempt <= kMaximumAttempts; ++attempt) {
    const std::string trashName = candidateName(name, attempt);
    const fs::path infoPath = infoFolder / (trashName + std::string(kInfoExtension));
    if (auto written = writeRecord(infoPath, record); !written) {
      if (written.error().code == EEXIST) {
        continue;
      }
      return unexpected(written.error());
    }
    const fs::path destination = filesFolder / trashName;
    const int moved = renameWithoutReplacing(item, destination);
    if (moved == 0) {
      return destination;
    }
    ::unlink(infoPath.c_str());
    if (moved != EEXIST) {
      return unexpected(failure("rename", item, moved));
    }
  }
  return unexpected(failure("trash", item, EEXIST));
}

}  // namespace lumaro::platform
