#pragma once

// Shared pieces of the crash tests: where the helper is, the files a store folder holds (its
// temporary files, modes that are not the store's), ageing a file as time passes.

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace lumaro::crash {

std::filesystem::path helperPath();

// Every temporary file of atomic writes below `root` (in any of its folders).
std::vector<std::filesystem::path> temporaryFilesIn(const std::filesystem::path& root);
// Every entry below `root`, `root` included, whose mode is not 0600 (files) or 0700 (folders),
// as "<path> <octal mode>".
std::vector<std::string> entriesWithOtherModes(const std::filesystem::path& root);
// Sets the file's modification time `seconds` into the past.
void age(const std::filesystem::path& path, double seconds);
std::string readText(const std::filesystem::path& path);
// The process id in a temporary file's name ".<name>.tmp-<pid>-<n>-<random>"; -1 when none.
pid_t writerOf(const std::filesystem::path& temporaryFile);

}  // namespace lumaro::crash
