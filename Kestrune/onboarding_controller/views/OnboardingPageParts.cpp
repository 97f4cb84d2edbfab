#include "Kestrune/onboarding_controller/views/OnboardingPageParts.h"

#include <QBoxLayout>
#include <algorithm>

namespace kestrune {

OnboardingPagePart::OnboardingPagePart(double spacing, QWidget* parent)
    : QWidget(parent), spacing_(spacing) {
  auto* layout = new QVBoxLayout(this);
  layout->setSpacing(0);
  layout->setContentsMargins(0, 0, 0, 0);
  // Nothing to show until the first value.
  setVisible(false);
}

void OnboardingPagePart::render(const std::function<void(lumaro::viewkit::Stack&)>& make) {
  // Out of the window now, deleted on a later turn: it may be handling the click that changed
  // what it shows.
  if (QWidget* shown = std::exchange(content_, nullptr)) {
    layout()->removeWidget(shown);
    shown->hide();
    shown->deleteLater();
  }
  auto* content = new QWidget(this);
  lumaro::viewkit::Stack column =
      lumaro::viewkit::Stack::vertical(content, spacing_, Qt::Alignment());
  make(column);
  ++renders_;
  if (column.layout()->count() == 0) {
    delete content;
    setVisible(false);
    return;
  }
  content_ = content;
  layout()->addWidget(content_);
  setVisible(true);
}

OnboardingPageContent::OnboardingPageContent(const OnboardingPageBuilder& builder, double spacing,
                                             QWidget* parent)
    : QWidget(parent),
      builder_(builder),
      spacing_(spacing),
      column_(lumaro::viewkit::Stack::vertical(this, spacing, Qt::Alignment())) {}

void OnboardingPageContent::addKept(QWidget* widget, std::function<bool()> stale,
                                    std::function<void(bool all)> update) {
  column_.add(widget);
  entries_.push_back(std::make_unique<KeptEntry>(std::move(stale), std::move(update)));
}

bool OnboardingPageContent::isStale() const {
  return std::ranges::any_of(entries_, [](const std::unique_ptr<Entry>& entry) {
    return entry->invalid || entry->stale();
  });
}

void OnboardingPageContent::refresh() {
  for (const std::unique_ptr<Entry>& entry : entries_) {
    entry->refresh(std::exchange(entry->invalid, false));
  }
}

void OnboardingPageContent::invalidate(lumaro::viewkit::Appearance appearance) {
  builder_ = builder_.inAppearance(appearance);
  for (const std::unique_ptr<Entry>& entry : entries_) {
    entry->invalid = true;
  }
}

}  // namespace kestrune
