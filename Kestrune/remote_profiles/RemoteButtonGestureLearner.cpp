#include "Kestrune/remote_profiles/RemoteButtonGestureLearner.h"

#include <algorithm>

namespace kestrune {
namespace {

using Step = RemoteButtonGestureLearningStep;

// The allowed ranges are tested before rounding, which gives the same values and keeps the
// arithmetic of far-out measurements in range.
std::int64_t suggestedDoubleClick(std::int64_t gap) {
  if (gap <= 0) {
    return 150;
  }
  if (gap > 500) {
    return 500;
  }
  return std::max<std::int64_t>(150, (gap + 49) / 50 * 50);
}

std::int64_t suggestedLongPress(std::int64_t length) {
  if (length > 1000) {
    return 1000;
  }
  return std::max<std::int64_t>(300, length / 50 * 50);
}

std::int64_t suggestedRepeatStart(std::int64_t click) {
  if (click <= 0) {
    return 50;
  }
  return (click + 49) / 50 * 50 + 50;
}

}  // namespace

bool RemoteButtonGestureLearningStatus::isActive() const {
  return step == Step::singleClick || step == Step::doubleClick || step == Step::longPress;
}

RemoteButtonGestureLearningStatus RemoteButtonGestureLearningStatus::restored(
    const StoredButtonGestureLearning& stored, XiaomiRemoteModel model) {
  RemoteButtonGestureLearningStatus status;
  status.step = Step::complete;
  status.model = model;
  status.singleClickMilliseconds = stored.singleClickMilliseconds;
  status.doubleClickMilliseconds = stored.doubleClickMilliseconds;
  status.longPressMilliseconds = stored.longPressMilliseconds;
  return status;
}

RemoteButtonGestureLearner RemoteButtonGestureLearner::startingRun(XiaomiRemoteModel model) {
  RemoteButtonGestureLearner learner;
  learner.status.step = Step::singleClick;
  learner.status.model = model;
  return learner;
}

std::optional<RemoteButtonGestureLearningResult> RemoteButtonGestureLearner::handle(
    RemoteButtonPhase phase, RemoteButton button, XiaomiRemoteModel model, std::int64_t t) {
  if (!status.isActive() || status.model != model) {
    return std::nullopt;
  }
  const bool press = phase == RemoteButtonPhase::press;
  if (!status.button) {
    if (!press) {
      return std::nullopt;
    }
    status.button = button;
  } else if (*status.button != button) {
    return std::nullopt;
  }

  switch (status.step) {
    case Step::singleClick:
      if (press) {
        pressStartedAt = t;
      } else if (pressStartedAt) {
        status.singleClickMilliseconds = std::max<std::int64_t>(0, t - *pressStartedAt);
        pressStartedAt.reset();
        status.step = Step::doubleClick;
      }
      return std::nullopt;

    case Step::doubleClick:
      if (press) {
        ignoresNextRelease = false;
        if (doublePressCount == 1 && firstDoubleReleaseAt) {
          const std::int64_t gap = t - *firstDoubleReleaseAt;
          if (gap >= kBounceMilliseconds) {
            status.doubleClickMilliseconds = gap;
          } else {
            ignoresNextRelease = true;
            ++status.discardedDoubleClickEdges;
          }
        }
        pressStartedAt = t;
      } else if (pressStartedAt) {
        pressStartedAt.reset();
        if (ignoresNextRelease) {
          // A bounce is skipped as a pair of edges; the gap is measured again from the same
          // first release.
          ignoresNextRelease = false;
        } else if (++doublePressCount == 1) {
          firstDoubleReleaseAt = t;
        } else if (doublePressCount == 2) {
          firstDoubleReleaseAt.reset();
          status.step = Step::longPress;
        }
      }
      return std::nullopt;

    case Step::longPress: {
      if (press) {
        pressStartedAt = t;
        return std::nullopt;
      }
      if (!pressStartedAt || !status.singleClickMilliseconds || !status.doubleClickMilliseconds) {
        return std::nullopt;
      }
      const std::int64_t length = t - *pressStartedAt;
      pressStartedAt.reset();
      if (length < kShortestLongPressMilliseconds) {
        ++status.discardedLongPressEdges;
        return std::nullopt;
      }
      status.longPressMilliseconds = length;
      const std::int64_t single = *status.singleClickMilliseconds;
      const std::int64_t gap = *status.doubleClickMilliseconds;
      const RemoteButtonGestureTiming timing{suggestedDoubleClick(gap), suggestedLongPress(length),
                                             suggestedRepeatStart(single)};
      status.adjustedToAllowedRange =
          timing.doubleClickMilliseconds != gap || timing.longPressMilliseconds != length;
      status.step = Step::complete;
      return RemoteButtonGestureLearningResult{single, gap, length, timing,
                                               status.adjustedToAllowedRange};
    }

    case Step::idle:
    case Step::complete:
      break;
  }
  return std::nullopt;
}

void RemoteButtonGestureLearner::cancel() {
  *this = RemoteButtonGestureLearner{};
}

RemoteButtonGestureLearningAvailability RemoteButtonGestureLearningAvailability::make(
    std::optional<XiaomiRemoteModel> model, bool isConnected) {
  const bool supported = model && *model != XiaomiRemoteModel::unknown;
  return {supported, supported && isConnected};
}

}  // namespace kestrune
