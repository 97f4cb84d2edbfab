#pragma once

// The first half of a file import the user started in the Finder: the request's file is read
// (a local regular file of at most kConfigurationFileSizeLimit bytes, read without blocking)
// and classified as a complete configuration or a button profile. Any thread.

#include "Foundation/Expected.h"
#include "Kestrune/settings/MacConfigurationBackup.h"

namespace kestrune {

struct ButtonProfileImportRequest;

enum class FinderImportFailure {
  // The address names no local file.
  notALocalFile,
  // Missing, unreadable, not a regular file, or past the size limit.
  unreadable,
  // Neither a complete configuration nor a button profile.
  unknownKind,
};

lumaro::Expected<ConfigurationImportDestination, FinderImportFailure> classifyFinderImport(
    const ButtonProfileImportRequest& request);

}  // namespace kestrune
