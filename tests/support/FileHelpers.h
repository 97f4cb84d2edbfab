#pragma once

// What tests write and read of a folder and how they age a file.

#include <filesystem>
#include <string>
#include <vector>

#include "Foundation/Time.h"

namespace lumaro::test {

// Writes the text as the whole file, creating its folder first.
void writeText(const std::filesystem::path& path, const std::string& text);
// Every entry name in the folder, sorted.
std::vector<std::string> namesIn(const std::filesystem::path& folder);
// Sets the modification (and access) time of the entry itself, a link not followed, as time
// passing would; fails the test when it cannot.
void setModificationDate(const std::filesystem::path& path, Date date);

}  // namespace lumaro::test
