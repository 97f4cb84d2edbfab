#pragma once

// What the settings window's recording coordinator ports share: each call recorded as one line
// ("noteMappingPageVisibility(true)", "cancelButtonGestureLearning(left_mapping_page)",
// "deleteRecording(<manifest id>)") in call order, into a list the test may share with its other
// recorders.

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace kestrune::test {

class CoordinatorCallRecorder {
 public:
  explicit CoordinatorCallRecorder(std::vector<std::string>& calls) : calls_(calls) {}

  // Called after each recorded call, for a test that looks at the world at that moment.
  std::function<void()> onRecord;

 protected:
  static std::string flag(bool value) { return value ? "true" : "false"; }
  void record(std::string line) {
    calls_.push_back(std::move(line));
    if (onRecord) {
      onRecord();
    }
  }

 private:
  std::vector<std::string>& calls_;
};

}  // namespace kestrune::test
