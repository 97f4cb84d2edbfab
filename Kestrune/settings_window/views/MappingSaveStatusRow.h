#pragma once

// A mapping editor's save status row: the status text (on the success capsule after a
// success), then the retry link and the restore link when they apply, 6 apart and vertically
// centred, in the system font at 12 pt on one line; to accessibility one element holding its
// parts. show() takes what MappingSaveStatusPresenter decided; bind() keeps the row following
// one editor's status in a settings window, with its success timer, until the row goes away.
// Main thread only.

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "Foundation/Signal.h"
#include "Kestrune/settings_window/views/MappingSaveStatusPresenter.h"

namespace lumaro::viewkit {
class Button;
class Text;
}  // namespace lumaro::viewkit

namespace kestrune {

class MappingSaveStatusTimer;
class TextLookup;
struct MappingEditorPorts;
enum class ButtonTrigger;
enum class RemoteButton;

class MappingSaveStatusRow final : public QWidget {
 public:
  // `texts` outlives the row.
  explicit MappingSaveStatusRow(const TextLookup& texts, QWidget* parent = nullptr);
  ~MappingSaveStatusRow() override;

  void show(const MappingSaveStatusLayout& layout);
  // What the two links do; a link without a callback does nothing.
  void setOnRetry(std::function<void()> onRetry) { onRetry_ = std::move(onRetry); }
  void setOnRestore(std::function<void()> onRestore) { onRestore_ = std::move(onRestore); }

  // Follows the status of the binding editor of the button and trigger, or, with `holdOnly`,
  // of the button's hold editor: shown again whenever the editors' source changes, its links
  // asking for the retry and the restore, its success timer on the ports' queue. The ports
  // outlive the row.
  void bind(MappingEditorPorts& ports, RemoteButton button, std::optional<ButtonTrigger> trigger,
            bool holdOnly);

  // The parts, for tests: the status text, the capsule behind it (hidden without one) and the
  // two links.
  lumaro::viewkit::Text* statusText() const { return status_; }
  QWidget* capsule() const { return capsule_; }
  lumaro::viewkit::Button* retryLink() const { return retry_; }
  lumaro::viewkit::Button* restoreLink() const { return restore_; }

 private:
  const TextLookup& texts_;
  QWidget* capsule_;
  lumaro::viewkit::Text* status_;
  lumaro::viewkit::Button* retry_;
  lumaro::viewkit::Button* restore_;
  std::function<void()> onRetry_;
  std::function<void()> onRestore_;
  std::unique_ptr<MappingSaveStatusTimer> timer_;
  lumaro::Subscription following_;
};

}  // namespace kestrune
