#pragma once

// A peer's signing identity and the one form of code requirement this system writes:
// identifier "<id>" and anchor apple generic and certificate leaf[subject.OU] = "<team>".
// Pure; any thread.

#include <optional>
#include <string>
#include <string_view>

namespace lumaro::platform {

struct CodeSigningIdentity {
  std::string identifier;
  // The team of the leaf certificate; empty when unsigned or ad hoc.
  std::string team;
  // Whether the certificate chain is anchored at the platform vendor.
  bool vendorAnchored = true;

  friend bool operator==(const CodeSigningIdentity&, const CodeSigningIdentity&) = default;
};

// Whether the text can be a team of the form above: ten ASCII letters or digits.
bool isWellFormedTeam(std::string_view team);

// The requirement of the form above for the identifier and team.
std::string codeRequirement(std::string_view identifier, std::string_view team);

// The requirement's identifier and team, when the text has exactly the form above.
std::optional<CodeSigningIdentity> parseCodeRequirement(std::string_view requirement);

// Whether the identity meets the requirement; a text of any other form is met by no one.
bool satisfiesCodeRequirement(const CodeSigningIdentity& identity, std::string_view requirement);

}  // namespace lumaro::platform
