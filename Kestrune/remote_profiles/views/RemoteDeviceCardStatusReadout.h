#pragma once

// The status line of a device card: a dot or a small spinner and the status text, settling
// short-lived checks through its timeline. It keeps its state when the card gets new inputs;
// a change of the observed status restarts its refresh task. A click anywhere on it calls
// `onSelect`. Main thread only.

#include <QWidget>
#include <functional>
#include <memory>

#include "Kestrune/remote_profiles/views/RemoteCardStatusReadoutTimeline.h"

namespace lumaro::viewkit {
class Dot;
class Spinner;
class Text;
}  // namespace lumaro::viewkit

namespace kestrune {

class TextLookup;

class RemoteDeviceCardStatusReadout final : public QWidget {
 public:
  using Inputs = RemoteCardStatusReadoutTimeline::Inputs;

  RemoteDeviceCardStatusReadout(lumaro::MainQueue& queue, const TextLookup& texts,
                                const Inputs& inputs, std::function<void()> onSelect,
                                QWidget* parent = nullptr);
  ~RemoteDeviceCardStatusReadout() override;

  void setInputs(const Inputs& inputs, std::function<void()> onSelect);

  const RemoteDeviceCardStatusDisplay& display() const { return timeline_->display(); }
  bool showsSpinner() const;
  QString text() const;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void refresh();

  const TextLookup& texts_;
  std::function<void()> onSelect_;
  lumaro::viewkit::Dot* dot_;
  QWidget* spinnerFrame_;
  lumaro::viewkit::Spinner* spinner_;
  lumaro::viewkit::Text* text_;
  std::unique_ptr<RemoteCardStatusReadoutTimeline> timeline_;  // last: its task calls refresh()
};

}  // namespace kestrune
