#include "Platform/code_signing/CodeRequirement.h"

#include <algorithm>

namespace lumaro::platform {
namespace {

constexpr std::string_view kIdentifierLead = "identifier ";
constexpr std::string_view kTeamLead =
    " and anchor apple generic and certificate leaf[subject.OU] = ";

// Reads `"text"` at the front of `rest`; no escapes, as identifiers and teams have no quotes.
std::optional<std::string> takeQuoted(std::string_view& rest) {
  if (!rest.starts_with('"')) {
    return std::nullopt;
  }
  auto end = rest.find('"', 1);
  if (end == std::string_view::npos) {
    return std::nullopt;
  }
  std::string text(rest.substr(1, end - 1));
  rest.remove_prefix(end + 1);
  return text;
}

bool takeLiteral(std::string_view& rest, std::string_view literal) {
  if (!rest.starts_with(literal)) {
    return false;
  }
  rest.remove_prefix(literal.size());
  return true;
}

}  // namespace

bool isWellFormedTeam(std::string_view team) {
  return team.size() == 10 && std::ranges::all_of(team, [](char c) {
           return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
         });
}

std::string codeRequirement(std::string_view identifier, std::string_view team) {
  std::string text(kIdentifierLead);
  text += '"';
  text += identifier;
  text += '"';
  text += kTeamLead;
  text += '"';
  text += team;
  text += '"';
  return text;
}

std::optional<CodeSigningIdentity> parseCodeRequirement(std::string_view requirement) {
  std::string_view rest = requirement;
  if (!takeLiteral(rest, kIdentifierLead)) {
    return std::nullopt;
  }
  auto identifier = takeQuoted(rest);
  if (!identifier || !takeLiteral(rest, kTeamLead)) {
    return std::nullopt;
  }
  auto team = takeQuoted(rest);
  if (!team || !rest.empty() || identifier->empty() || team->empty()) {
    return std::nullopt;
  }
  return CodeSigningIdentity{*identifier, *team, true};
}

bool satisfiesCodeRequirement(const CodeSigningIdentity& identity, std::string_view requirement) {
  auto wanted = parseCodeRequirement(requirement);
  return wanted && identity.vendorAnchored && identity.identifier == wanted->identifier &&
         identity.team == wanted->team;
}

}  // namespace lumaro::platform
