#pragma once

// The parts the onboarding window's pages are made of, so that a change re-renders only what
// reads it. A part shows one presented value (a record of everything its widgets read) and
// makes its widgets again only for a value that differs from the one it shows; a page is a
// column of parts, kept while its step is shown, that asks each part again when the window's
// source changes. Main thread only.

#include <QWidget>
#include <any>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "Kestrune/onboarding_controller/views/OnboardingPageBuilder.h"
#include "ViewKit/Layout.h"

namespace kestrune {

// The widgets of one presented value, in a column of the page's spacing, without margins. While
// it holds nothing it is hidden, so that the column it stands in keeps its spacing.
class OnboardingPagePart final : public QWidget {
 public:
  OnboardingPagePart(double spacing, QWidget* parent);

  // Whether `value` differs from the value shown (always, before the first or after
  // invalidate()).
  template <class Value>
  bool differs(const Value& value) const {
    const Value* shown = std::any_cast<Value>(&shown_);
    return shown == nullptr || !(*shown == value);
  }
  // Shows `value`: its widgets are made by `make(value, column)` unless it is the value shown.
  template <class Value, class Make>
  void show(const Value& value, const Make& make) {
    if (!differs(value)) {
      return;
    }
    shown_ = value;
    render([&](lumaro::viewkit::Stack& column) { make(value, column); });
  }
  // Forgets the value shown: the next one is made whatever it is (new texts, another
  // appearance).
  void invalidate() { shown_.reset(); }
  // How many times the part has made its widgets.
  int renders() const { return renders_; }

 private:
  void render(const std::function<void(lumaro::viewkit::Stack&)>& make);

  double spacing_;
  std::any shown_;
  QWidget* content_ = nullptr;
  int renders_ = 0;
};

// One page of the window: a column of parts and of widgets kept for as long as the page stands
// (a text field, a slider), updated in place. The window makes a page when its step is shown and
// keeps it while the step stays; it asks the page again after each change of its source.
class OnboardingPageContent final : public QWidget {
 public:
  // The builder's ports outlive the page.
  OnboardingPageContent(const OnboardingPageBuilder& builder, double spacing, QWidget* parent);

  const OnboardingPageBuilder& builder() const { return builder_; }

  // A part showing what `read()` gives, made by `make(value, column)`; both run at each refresh
  // and `make` only for a new value.
  template <class Read, class Make>
  void addPart(Read read, Make make) {
    auto* part = new OnboardingPagePart(spacing_, this);
    column_.add(part);
    entries_.push_back(
        std::make_unique<PartEntry<Read, Make>>(part, std::move(read), std::move(make)));
  }
  // A widget of the page's own that stays: `stale()` tells whether what it shows differs from
  // the source, `update(all)` applies what differs (everything when `all`, after new texts or
  // another appearance).
  void addKept(QWidget* widget, std::function<bool()> stale, std::function<void(bool all)> update);

  // Whether a part or kept widget shows something other than what the source reads now.
  bool isStale() const;
  // Brings every part and kept widget up to date, re-rendering only what differs.
  void refresh();
  // New texts, or drawn in another appearance: every part and kept widget is made again at the
  // next refresh.
  void invalidate(lumaro::viewkit::Appearance appearance);

 private:
  // A part or a kept widget of the page.
  class Entry {
   public:
    virtual ~Entry() = default;
    // Whether what the entry shows differs from the source.
    virtual bool stale() = 0;
    // Shows what the source reads; everything again when `all`.
    virtual void refresh(bool all) = 0;
    // Not shown yet, or shown in texts or an appearance no longer current.
    bool invalid = true;
  };

  template <class Read, class Make>
  class PartEntry final : public Entry {
   public:
    using Value = std::decay_t<std::invoke_result_t<Read&>>;
    PartEntry(OnboardingPagePart* part, Read read, Make make)
        : part_(part), read_(std::move(read)), make_(std::move(make)) {}
    bool stale() override { return part_->differs<Value>(read_()); }
    void refresh(bool all) override {
      if (all) {
        part_->invalidate();
      }
      part_->show<Value>(read_(), make_);
    }

   private:
    OnboardingPagePart* part_;
    Read read_;
    Make make_;
  };

  class KeptEntry final : public Entry {
   public:
    KeptEntry(std::function<bool()> stale, std::function<void(bool all)> update)
        : stale_(std::move(stale)), update_(std::move(update)) {}
    bool stale() override { return stale_(); }
    void refresh(bool all) override { update_(all); }

   private:
    std::function<bool()> stale_;
    std::function<void(bool all)> update_;
  };

  OnboardingPageBuilder builder_;
  double spacing_;
  lumaro::viewkit::Stack column_;
  std::vector<std::unique_ptr<Entry>> entries_;
};

}  // namespace kestrune
