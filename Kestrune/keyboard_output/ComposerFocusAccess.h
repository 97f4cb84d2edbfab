#pragma once

// What the keyboard output asks of the accessibility tree before and for its actions: whether
// this process is trusted with it (posting actions are refused without), and the start of a
// focus of the frontmost application's composer. Caller's thread.

#include <functional>

namespace lumaro::platform {
class Accessibility;
}

namespace kestrune {

class ComposerFocusRequests;
class KeyboardContext;

class ComposerFocusAccess {
 public:
  virtual ~ComposerFocusAccess() = default;

  // Whether this process is trusted with the accessibility tree and with posting events.
  virtual bool isAccessibilityTrusted() = 0;
  // Starts focusing the frontmost application's composer; false when it could not start. The
  // completion gets whether the composer was focused.
  virtual bool focusFrontmostComposer(std::function<void(bool focused)> completion) = 0;
};

// The host's: the accessibility service's trust, and the composer focus requests under a new
// request of the keyboard context's composer gate. Built by whoever builds the injector; the
// context, the requests and the accessibility service outlive it.
class FrontmostComposerFocusAccess final : public ComposerFocusAccess {
 public:
  FrontmostComposerFocusAccess(KeyboardContext& keyboard, ComposerFocusRequests& composerFocus,
                               lumaro::platform::Accessibility& accessibility);

  bool isAccessibilityTrusted() override;
  bool focusFrontmostComposer(std::function<void(bool focused)> completion) override;

 private:
  KeyboardContext& keyboard_;
  ComposerFocusRequests& composerFocus_;
  lumaro::platform::Accessibility& accessibility_;
};

}  // namespace kestrune
