#pragma once

// The one button-profile import waiting for the settings window: the shell fills it when the
// user opens a ".lumaro" file, the settings window takes it, imports the file and clears it.
// Owned by the application delegate, which lends it to the settings window; main queue only.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Foundation/Signal.h"

namespace kestrune {

struct ButtonProfileImportRequest {
  // The file's address as it was handed to the application (a path or a "file:" URL).
  std::string url;
  // The request's number in log lines; the first is 1.
  std::uint64_t operationID = 0;

  // The file's path: the address itself, or a "file:" URL's decoded path.
  std::string filePath() const;
  // The path when the address names a local file (an absolute path or a "file:" URL); none for
  // any other address.
  std::optional<std::string> localFilePath() const;

  friend bool operator==(const ButtonProfileImportRequest&,
                         const ButtonProfileImportRequest&) = default;
};

// Whether an opened address is a button-profile file: an absolute path or a "file:" URL whose
// extension is "lumaro" in any case.
bool isButtonProfileFile(std::string_view url);

class ButtonProfileImportRequestStore final {
 public:
  // None until a file is opened; a newer request replaces one that was not taken yet.
  lumaro::Published<std::optional<ButtonProfileImportRequest>> pendingRequest;

  // Numbers the file's request with the next number and makes it the pending one.
  const ButtonProfileImportRequest& request(std::string url);

  std::uint64_t nextOperationID() const { return nextOperationID_; }

 private:
  std::uint64_t nextOperationID_ = 0;
};

}  // namespace kestrune
