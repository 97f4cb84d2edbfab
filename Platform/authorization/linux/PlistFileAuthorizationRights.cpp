#include "Platform/authorization/linux/PlistFileAuthorizationRights.h"

#include <sys/stat.h>

#include <fcntl.h>

#include <cerrno>

#include "Foundation/files/HeldFolder.h"
#include "Platform/defaults/PropertyListXml.h"

namespace lumaro::platform {

PlistFileAuthorizationRights::PlistFileAuthorizationRights(std::filesystem::path file,
                                                           FileWriter& writer)
    : file_(std::move(file)), writer_(writer) {}

PlistFileAuthorizationRights::PlistFileAuthorizationRights(std::filesystem::path file,
                                                           const HeldFolders& folders,
                                                           FileWriter& writer)
    : file_(std::move(file)), folders_(&folders), writer_(writer) {}

Expected<FileDescriptor, FileError> PlistFileAuthorizationRights::openForReading() const {
  if (folders_ == nullptr) {
    return openNoFollow(file_, O_RDONLY | O_NONBLOCK);
  }
  return folders_->folder(file_.parent_path()).and_then([this](const HeldFolder& folder) {
    return folder.openFile(file_.filename().native(), O_RDONLY | O_NONBLOCK);
  });
}

bool PlistFileAuthorizationRights::load() {
  auto descriptor = openForReading();
  if (!descriptor) {
    if (descriptor.error().code != ENOENT) {
      return false;
    }
    table_.rights().clear();
    return true;
  }
  struct stat status {};
  if (::fstat(descriptor->get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != 0 ||
      (status.st_mode & 022) != 0) {
    return false;
  }
  auto bytes = readAll(descriptor->get(), file_);
  if (!bytes) {
    return false;
  }
  auto parsed = parsePropertyList(*bytes);
  if (!parsed || !parsed->isDictionary()) {
    return false;
  }
  table_.rights() = *parsed->dictionaryIfAny();
  return true;
}

AuthorizationStatus PlistFileAuthorizationRights::save() {
  Bytes bytes = propertyListBinary(PropertyList(table_.rights()));
  return writer_.writeAtomically(file_, bytes, 0600) ? kAuthorizationSuccess
                                                     : kAuthorizationInternal;
}

AuthorizationReferenceResult PlistFileAuthorizationRights::create() {
  return table_.create();
}

AuthorizationRightLookup PlistFileAuthorizationRights::rightGet(std::string_view name) {
  if (!load()) {
    return {kAuthorizationInternal, std::nullopt};
  }
  return table_.rightGet(name);
}

AuthorizationStatus PlistFileAuthorizationRights::rightSet(
    AuthorizationReference reference, std::string_view name,
    const PropertyListDictionary& definition, const std::optional<std::string>& description) {
  if (!load()) {
    return kAuthorizationInternal;
  }
  AuthorizationStatus status = table_.rightSet(reference, name, definition, description);
  return status == kAuthorizationSuccess ? save() : status;
}

AuthorizationStatus PlistFileAuthorizationRights::rightRemove(AuthorizationReference reference,
                                                              std::string_view name) {
  if (!load()) {
    return kAuthorizationInternal;
  }
  AuthorizationStatus status = table_.rightRemove(reference, name);
  return status == kAuthorizationSuccess ? save() : status;
}

// No authentication dialog can be shown here: a right that asks the user is refused.
AuthorizationCopyResult PlistFileAuthorizationRights::copyRights(
    AuthorizationReference reference, const std::vector<AuthorizationItem>& rights,
    std::uint32_t flags) {
  if (!load()) {
    return {kAuthorizationInternal, std::nullopt};
  }
  return table_.copyRights(reference, rights, flags, AuthorizationDialogAnswer::refuse);
}

AuthorizationExternalFormResult PlistFileAuthorizationRights::makeExternalForm(
    AuthorizationReference reference) {
  return table_.makeExternalForm(reference);
}

AuthorizationReferenceResult PlistFileAuthorizationRights::createFromExternalForm(
    std::span<const std::uint8_t> externalForm) {
  return table_.createFromExternalForm(externalForm);
}

void PlistFileAuthorizationRights::free(AuthorizationReference reference) {
  table_.free(reference);
}

}  // namespace lumaro::platform
