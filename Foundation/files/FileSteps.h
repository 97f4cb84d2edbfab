#pragma once

// Steps that the files' sources share (Files.cpp, HeldFolder.cpp); not for other code.

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "Foundation/Bytes.h"
#include "Foundation/Expected.h"
#include "Foundation/files/Files.h"

namespace lumaro::file_steps {

// The failure of the step `operation` on `path`, with errno unless told another code.
inline Unexpected<FileError> failure(std::string operation, const std::filesystem::path& path,
                                     int code = errno) {
  return Unexpected<FileError>(FileError{std::move(operation), code, path.string()});
}

// The name of an atomic write's temporary file for the file `name`:
// ".<name>.tmp-<pid>-<n>-<random>" (see TemporaryFile).
std::string temporaryName(std::string_view name);

// An atomic write once its temporary file is made: `contents` written there, then the file
// committed over its final name (writeFileAtomically, HeldFolder::writeAtomically).
Expected<void, FileError> writeAndReplace(Expected<TemporaryFile, FileError> created,
                                          std::span<const std::uint8_t> contents);

// readRegularFile's checks and bounded read, on a descriptor just opened for reading.
Expected<Bytes, FileError> readOpenRegularFile(int fd, const std::filesystem::path& pathForErrors,
                                               std::size_t limit);

}  // namespace lumaro::file_steps
