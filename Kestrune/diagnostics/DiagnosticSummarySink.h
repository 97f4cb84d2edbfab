#pragma once

// Receives multi-line diagnostic summaries for the log; the diagnostic logger implements it.

#include <string_view>

namespace kestrune {

class DiagnosticSummarySink {
 public:
  virtual ~DiagnosticSummarySink() = default;
  // Logs `summary` as "<event> BEGIN", one "<event> FIELD <line>" per line and "<event> END";
  // returns at once.
  virtual void writeDiagnosticSummary(std::string_view summary, std::string_view event) = 0;
};

}  // namespace kestrune
