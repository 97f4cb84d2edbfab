#pragma once

// Fills the printf-style formats of the string tables ("%@", "%d", "%ld", "%lld", "%u", "%02d",
// "%.1f", numbered "%1$@", "%%") with typed arguments. The format text is only ever read by
// this parser, never handed to a C format function: a format whose placeholders do not match
// the arguments in number or kind, or that holds a directive this parser does not know, comes
// back unformatted. Pure functions, any thread.

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace lumaro::platform {
struct Locale;
}

namespace kestrune {

// One argument: a text for "%@", an integer for "%d"/"%i"/"%u", a real number for "%f".
class FormatArgument {
 public:
  using Value = std::variant<std::string, std::int64_t, double>;

  FormatArgument(std::string text) : value_(std::move(text)) {}
  FormatArgument(std::string_view text) : value_(std::string(text)) {}
  FormatArgument(const char* text) : value_(std::string(text)) {}
  template <std::integral T>
  requires(!std::same_as<T, bool> && !std::same_as<T, char>) FormatArgument(T number)
      : value_(static_cast<std::int64_t>(number)) {}
  template <std::floating_point T>
  FormatArgument(T number) : value_(static_cast<double>(number)) {}

  const Value& value() const { return value_; }

 private:
  Value value_;
};

enum class PlaceholderKind { text, integer, real };

struct Placeholder {
  int argument = 0;  // 1-based
  PlaceholderKind kind = PlaceholderKind::text;
  friend bool operator==(const Placeholder&, const Placeholder&) = default;
};

// The placeholders of a format in the order they appear, each with the argument it takes;
// none when a directive is malformed or unknown, or numbered and unnumbered ones are mixed.
std::optional<std::vector<Placeholder>> formatPlaceholders(std::string_view format);

// The format filled with the arguments; real numbers take the locale's decimal separator.
// Integers are written whole whatever their length modifier. The format itself when its
// placeholders do not take exactly these arguments, each in its kind.
std::string formatLocalized(std::string_view format, std::span<const FormatArgument> arguments,
                            const lumaro::platform::Locale& locale);
std::string formatLocalized(std::string_view format,
                            std::initializer_list<FormatArgument> arguments,
                            const lumaro::platform::Locale& locale);

}  // namespace kestrune
