#include "Kestrune/settings_window/views/K4T4THCIControls.h"

#include <QWidget>
#include <string>

#include "Kestrune/localization/TextLookup.h"
#include "Kestrune/settings_window/views/CardPanels.h"
#include "ViewKit/Annotations.h"
#include "ViewKit/Button.h"
#include "ViewKit/Layout.h"
#include "ViewKit/Text.h"
#include "ViewKit/Toggle.h"

namespace kestrune {

using lumaro::viewkit::Button;
using lumaro::viewkit::ButtonStyle;
using lumaro::viewkit::ColorSpec;
using lumaro::viewkit::FontWeight;
using lumaro::viewkit::Stack;
using lumaro::viewkit::SystemColor;
using lumaro::viewkit::Text;
using lumaro::viewkit::Toggle;
using lumaro::viewkit::ToggleStyle;

namespace {

class K4T4THCIPanel final : public CardPanel {
 public:
  K4T4THCIPanel(std::unique_ptr<K4T4THCIControlsChannel> channel, QWidget* content, QWidget* parent)
      : CardPanel(k4HCIPanelLook(), content, parent), channel_(std::move(channel)) {}
  // The controls read and drive the channel: they go first.
  ~K4T4THCIPanel() override { delete content(); }

 private:
  std::unique_ptr<K4T4THCIControlsChannel> channel_;
};

// Secondary text at 12 on as many lines as it needs.
Text* secondaryText(const std::string& text, int lineLimit, QWidget* parent) {
  auto* label = new Text(text, {12}, parent);
  label->setColor(ColorSpec::system(SystemColor::secondary));
  label->setLineLimit(lineLimit);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  return label;
}

}  // namespace

QWidget* makeK4T4THCIControls(std::unique_ptr<K4T4THCIControlsChannel> channel,
                              const TextLookup& texts, QWidget* parent) {
  K4T4THCIControlsChannel& hci = *channel;
  const K4T4THCIControlsLayout layout = k4HCIControlsLayout(hci.read());
  if (!layout.visible) {
    return nullptr;
  }
  auto* content = new QWidget();
  Stack rows = Stack::vertical(content, 6, Qt::Alignment());

  auto* toggle = new Toggle(ToggleStyle::switchStyle, content);
  toggle->setObjectName(QString::fromUtf8(kK4HCIToggleIdentifier.data(),
                                          static_cast<int>(kK4HCIToggleIdentifier.size())));
  lumaro::viewkit::setAccessibilityIdentifier(toggle, kK4HCIToggleIdentifier);
  // The value shown is the one read at this build; a click passes its negation on and leaves
  // the stored switch to the coordinator.
  toggle->setIsOn({[on = layout.switchOn] { return on; },
                   [&hci](const bool& value) { hci.setEnabled(value); }});
  toggle->setEnabled(layout.switchEnabled);
  auto* label = new Text(texts.text(kK4HCIEnabledKey), {13, FontWeight::semibold}, toggle);
  label->setObjectName("label");
  Stack::horizontal(toggle, 0, Qt::AlignVCenter).add(label, 1);
  rows.add(toggle);

  auto* status = secondaryText(texts.text(layout.statusKey), 1, content);
  status->setObjectName("status");
  rows.add(status);

  if (layout.authorizeShown) {
    // The settings window's standard style, bordered on a system without glass materials.
    auto* authorize = new Button(ButtonStyle::bordered, content);
    authorize->setObjectName(QString::fromUtf8(kK4HCIAuthorizeIdentifier.data(),
                                               static_cast<int>(kK4HCIAuthorizeIdentifier.size())));
    lumaro::viewkit::setAccessibilityIdentifier(authorize, kK4HCIAuthorizeIdentifier);
    authorize->setControlSize(lumaro::viewkit::ControlSize::small);
    authorize->setTitle(texts.text(kK4HCIAuthorizeKey));
    QObject::connect(authorize, &Button::clicked, authorize, [&hci] {
      // Drawn a while ago: the switch, the channel or a request may have changed since.
      if (k4HCIAuthorizeAllowed(hci.read())) {
        hci.authorize();
      }
    });
    rows.layout()->addWidget(authorize, 0, Qt::AlignLeft);
  }

  auto* help = secondaryText(texts.text(kK4HCIHelpKey), 0, content);
  help->setObjectName("help");
  rows.add(help);

  auto* panel = new K4T4THCIPanel(std::move(channel), content, parent);
  panel->setObjectName("chromecast.hci");
  return panel;
}

}  // namespace kestrune
