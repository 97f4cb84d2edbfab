#pragma once

// A short in-app notice and its vocabulary: the tier that ranks it, where it is placed, the view
// it may point at, its one button and how it leaves. Plain values, copied freely; any thread.

#include <optional>
#include <string>
#include <variant>

#include "Foundation/EnumTable.h"
#include "Foundation/Uuid.h"

namespace kestrune {

// How serious a notice is; also its priority, lowest first.
enum class NoticeTier { tip, warning, error };

// Where a notice without a usable anchor is placed in its host.
enum class NoticePosition { top, center, bottom };

// Names a view a notice's bubble may point at.
struct NoticeAnchorID {
  std::string rawValue;
  friend bool operator==(const NoticeAnchorID&, const NoticeAnchorID&) = default;
  friend auto operator<=>(const NoticeAnchorID&, const NoticeAnchorID&) = default;
};

// The notice's one button: its already localised title. The view that shows it tells its owner
// of a press (the notice centre tells its subscribers, for the notice it shows); pressing it
// neither waits for the work nor dismisses the notice.
struct NoticeAction {
  std::string title;
};

struct Notice {
  // Leaves after its display time in seconds.
  struct Automatic {
    double seconds = 0;
    friend bool operator==(const Automatic&, const Automatic&) = default;
  };
  // Stays until it is dismissed or replaced.
  struct Manual {
    friend bool operator==(const Manual&, const Manual&) = default;
  };
  using Dismissal = std::variant<Automatic, Manual>;

  lumaro::Uuid id;
  NoticeTier tier = NoticeTier::tip;
  std::string title;
  // An empty text counts as none.
  std::optional<std::string> text;
  std::optional<NoticeAction> action;
  Dismissal dismissal = Manual{};
  NoticePosition position = NoticePosition::top;
  std::optional<NoticeAnchorID> anchor;
  // When present the notice is offered at most once per user; the user-defaults key that
  // records it was.
  std::optional<std::string> seenKey;
  // Only a dismissible notice has a close button.
  bool dismissible = false;
};

}  // namespace kestrune

template <>
struct lumaro::EnumTable<kestrune::NoticeTier> {
  static constexpr std::array entries{
      std::pair{kestrune::NoticeTier::tip, std::string_view("tip")},
      std::pair{kestrune::NoticeTier::warning, std::string_view("warning")},
      std::pair{kestrune::NoticeTier::error, std::string_view("error")},
  };
};

template <>
struct lumaro::EnumTable<kestrune::NoticePosition> {
  static constexpr std::array entries{
      std::pair{kestrune::NoticePosition::top, std::string_view("top")},
      std::pair{kestrune::NoticePosition::center, std::string_view("center")},
      std::pair{kestrune::NoticePosition::bottom, std::string_view("bottom")},
  };
};

template <>
struct std::hash<kestrune::NoticeAnchorID> {
  std::size_t operator()(const kestrune::NoticeAnchorID& anchor) const noexcept {
    return std::hash<std::string>{}(anchor.rawValue);
  }
};
