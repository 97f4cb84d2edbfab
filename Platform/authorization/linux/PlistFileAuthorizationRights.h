#pragma once

// The authorization rights database as one binary property list (a dictionary from right name
// to definition) that root owns, read afresh at each call and written atomically with mode 0600
// after each change. A file that is a link, not a regular file, not owned by root, writable by
// group or others, or unreadable makes every call fail with kAuthorizationInternal; a missing
// file is an empty database. The file is reached by its path, or, for the database's owner,
// through held folders, so a link put in the place of its folder or of one above never leads
// the owner elsewhere. One thread at a time.

#include <filesystem>

#include "Foundation/files/Files.h"
#include "Platform/authorization/AuthorizationRightTable.h"

namespace lumaro {
class HeldFolders;
}  // namespace lumaro

namespace lumaro::platform {

class PlistFileAuthorizationRights final : public AuthorizationRights {
 public:
  // The file's folder must exist; `writer` outlives this object.
  PlistFileAuthorizationRights(std::filesystem::path file, FileWriter& writer);
  // The file at or beneath one of `folders`, read through them (write through them too, with
  // them as `writer`); both outlive this object.
  PlistFileAuthorizationRights(std::filesystem::path file, const HeldFolders& folders,
                               FileWriter& writer);

  AuthorizationReferenceResult create() override;
  AuthorizationRightLookup rightGet(std::string_view name) override;
  AuthorizationStatus rightSet(AuthorizationReference reference, std::string_view name,
                               const PropertyListDictionary& definition,
                               const std::optional<std::string>& description) override;
  AuthorizationStatus rightRemove(AuthorizationReference reference, std::string_view name) override;
  AuthorizationCopyResult copyRights(AuthorizationReference reference,
                                     const std::vector<AuthorizationItem>& rights,
                                     std::uint32_t flags) override;
  AuthorizationExternalFormResult makeExternalForm(AuthorizationReference reference) override;
  AuthorizationReferenceResult createFromExternalForm(
      std::span<const std::uint8_t> externalForm) override;
  void free(AuthorizationReference reference) override;

 private:
  // Reads the file into the table; false when it cannot be trusted or read.
  bool load();
  AuthorizationStatus save();
  Expected<FileDescriptor, FileError> openForReading() const;

  std::filesystem::path file_;
  // None where the file is reached by its path.
  const HeldFolders* folders_ = nullptr;
  FileWriter& writer_;
  AuthorizationRightTable table_;
};

}  // namespace lumaro::platform
