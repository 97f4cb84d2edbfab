#include "Kestrune/localization/LocalizedFormat.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstddef>
#include <exception>

#include "Platform/text/Locale.h"

namespace kestrune {

namespace {

// Widths and precisions beyond this are refused rather than allocated.
constexpr int kMaxFieldSize = 1024;

// One piece of a parsed format: literal text, or a directive.
struct Directive {
  Placeholder placeholder;
  bool leftAlign = false;
  bool zeroPad = false;
  char sign = 0;  // '+', ' ' or none
  int width = 0;
  std::optional<int> precision;
  bool isUnsigned = false;
};

struct Piece {
  std::string literal;
  std::optional<Directive> directive;
};

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// Reads a decimal number at `at`; none past kMaxFieldSize.
std::optional<int> readNumber(std::string_view format, std::size_t& at) {
  int value = 0;
  while (at < format.size() && isDigit(format[at])) {
    value = value * 10 + (format[at] - '0');
    if (value > kMaxFieldSize) {
      return std::nullopt;
    }
    ++at;
  }
  return value;
}

// Parses the directive after a '%' at `at`, leaving `at` past it.
std::optional<Directive> parseDirective(std::string_view format, std::size_t& at) {
  Directive directive;
  // A numbered argument: digits followed by '$'.
  std::size_t digitsEnd = at;
  while (digitsEnd < format.size() && isDigit(format[digitsEnd])) {
    ++digitsEnd;
  }
  if (digitsEnd > at && digitsEnd < format.size() && format[digitsEnd] == '$') {
    auto number = readNumber(format, at);
    if (!number || *number == 0) {
      return std::nullopt;
    }
    directive.placeholder.argument = *number;
    ++at;  // '$'
  }
  for (; at < format.size(); ++at) {
    char c = format[at];
    if (c == '-') {
      directive.leftAlign = true;
    } else if (c == '0') {
      directive.zeroPad = true;
    } else if (c == '+') {
      directive.sign = '+';
    } else if (c == ' ') {
      if (directive.sign != '+') {
        directive.sign = ' ';
      }
    } else {
      break;
    }
  }
  auto width = readNumber(format, at);
  if (!width) {
    return std::nullopt;
  }
  directive.width = *width;
  if (at < format.size() && format[at] == '.') {
    ++at;
    directive.precision = readNumber(format, at);
    if (!directive.precision) {
      return std::nullopt;
    }
  }
  std::string_view length;
  for (std::string_view candidate : {"hh", "ll", "h", "l", "q", "z"}) {
    if (format.substr(at).starts_with(candidate)) {
      length = candidate;
      at += candidate.size();
      break;
    }
  }
  if (at >= format.size()) {
    return std::nullopt;
  }
  const char conversion = format[at++];
  const bool hasFieldOptions = directive.leftAlign || directive.zeroPad || directive.sign != 0 ||
                               directive.width != 0 || directive.precision.has_value();
  switch (conversion) {
    case '@':
      if (hasFieldOptions || !length.empty()) {
        return std::nullopt;
      }
      directive.placeholder.kind = PlaceholderKind::text;
      return directive;
    case 'd':
    case 'i':
    case 'u':
      if (directive.precision) {
        return std::nullopt;
      }
      directive.placeholder.kind = PlaceholderKind::integer;
      directive.isUnsigned = conversion == 'u';
      if (directive.isUnsigned) {
        directive.sign = 0;  // unsigned numbers take no sign, as in C
      }
      return directive;
    case 'f':
    case 'F':
      if (!length.empty() && length != "l") {
        return std::nullopt;
      }
      directive.placeholder.kind = PlaceholderKind::real;
      return directive;
    default:
      return std::nullopt;
  }
}

std::optional<std::vector<Piece>> parse(std::string_view format) {
  std::vector<Piece> pieces(1);
  bool numbered = false;
  bool unnumbered = false;
  int nextArgument = 1;
  std::size_t at = 0;
  while (at < format.size()) {
    std::size_t percent = format.find('%', at);
    pieces.back().literal.append(format.substr(at, percent - at));
    if (percent == std::string_view::npos) {
      break;
    }
    at = percent + 1;
    if (at < format.size() && format[at] == '%') {
      pieces.back().literal += '%';
      ++at;
      continue;
    }
    auto directive = parseDirective(format, at);
    if (!directive) {
      return std::nullopt;
    }
    if (directive->placeholder.argument == 0) {
      directive->placeholder.argument = nextArgument++;
      unnumbered = true;
    } else {
      numbered = true;
    }
    if (numbered && unnumbered) {
      return std::nullopt;
    }
    pieces.push_back(Piece{{}, directive});
  }
  return pieces;
}

bool takes(const FormatArgument& argument, PlaceholderKind kind) {
  switch (kind) {
    case PlaceholderKind::text:
      return std::holds_alternative<std::string>(argument.value());
    case PlaceholderKind::integer:
      return std::holds_alternative<std::int64_t>(argument.value());
    case PlaceholderKind::real:
      return std::holds_alternative<double>(argument.value());
  }
  return false;
}

// The fmt replacement field for a numeric directive, made from the parsed options only.
std::string fieldSpecification(const Directive& directive, char type) {
  std::string fieldFormat = "{:";
  if (directive.leftAlign) {
    fieldFormat += '<';
  }
  if (directive.sign != 0) {
    fieldFormat += directive.sign;
  }
  if (directive.zeroPad && !directive.leftAlign) {
    fieldFormat += '0';
  }
  if (directive.width > 0) {
    fieldFormat += std::to_string(directive.width);
  }
  if (type == 'f') {
    fieldFormat += '.' + std::to_string(directive.precision.value_or(6));
  }
  fieldFormat += type;
  fieldFormat += '}';
  return fieldFormat;
}

std::string render(const Directive& directive, const FormatArgument& argument,
                   const std::string& decimalSeparator) {
  switch (directive.placeholder.kind) {
    case PlaceholderKind::text:
      return std::get<std::string>(argument.value());
    case PlaceholderKind::integer: {
      const auto number = std::get<std::int64_t>(argument.value());
      const std::string fieldFormat = fieldSpecification(directive, 'd');
      if (directive.isUnsigned) {
        return fmt::format(fmt::runtime(fieldFormat), static_cast<std::uint64_t>(number));
      }
      return fmt::format(fmt::runtime(fieldFormat), number);
    }
    case PlaceholderKind::real: {
      std::string text = fmt::format(fmt::runtime(fieldSpecification(directive, 'f')),
                                     std::get<double>(argument.value()));
      if (decimalSeparator != ".") {
        if (auto point = text.find('.'); point != std::string::npos) {
          text.replace(point, 1, decimalSeparator);
        }
      }
      return text;
    }
  }
  return {};
}

}  // namespace

std::optional<std::vector<Placeholder>> formatPlaceholders(std::string_view format) {
  auto pieces = parse(format);
  if (!pieces) {
    return std::nullopt;
  }
  std::vector<Placeholder> placeholders;
  for (const auto& piece : *pieces) {
    if (piece.directive) {
      placeholders.push_back(piece.directive->placeholder);
    }
  }
  return placeholders;
}

std::string formatLocalized(std::string_view format, std::span<const FormatArgument> arguments,
                            const lumaro::platform::Locale& locale) {
  auto pieces = parse(format);
  if (!pieces) {
    return std::string(format);
  }
  std::vector<bool> used(arguments.size(), false);
  for (const auto& piece : *pieces) {
    if (!piece.directive) {
      continue;
    }
    const auto& placeholder = piece.directive->placeholder;
    const auto index = static_cast<std::size_t>(placeholder.argument - 1);
    if (index >= arguments.size() || !takes(arguments[index], placeholder.kind)) {
      return std::string(format);
    }
    used[index] = true;
  }
  if (std::find(used.begin(), used.end(), false) != used.end()) {
    return std::string(format);
  }
  const std::string decimalSeparator = locale.decimalSeparator();
  std::string result;
  try {
    for (const auto& piece : *pieces) {
      if (piece.directive) {
        const auto index = static_cast<std::size_t>(piece.directive->placeholder.argument - 1);
        result += render(*piece.directive, arguments[index], decimalSeparator);
      }
      result += piece.literal;
    }
  } catch (const std::exception&) {
    return std::string(format);  // fmt refused a field; the text stays unformatted
  }
  return result;
}

std::string formatLocalized(std::string_view format,
                            std::initializer_list<FormatArgument> arguments,
                            const lumaro::platform::Locale& locale) {
  return formatLocalized(
      format, std::span<const FormatArgument>(arguments.begin(), arguments.size()), locale);
}

}  // namespace kestrune
