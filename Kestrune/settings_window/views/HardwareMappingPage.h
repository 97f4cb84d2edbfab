#pragma once

// The hardware mapping page of a remote, over one settings window: a header band with the page
// title, its subtitle and the custom mapping switch beside the remote selector; a hairline; the
// mapping profile toolbar while the macro feature shows mapping profiles; and a scroll area,
// without indicators, holding the profile hint, the configuration-import and corrupted-settings
// notices, the canvas the caller gives, the editor of the selected trigger (or of a button's
// hold behaviour) and the voice settings panel. The editors' contents, the panel, the toolbar
// and the selector are slots (HardwareMappingPageSlots): an empty slot leaves an empty widget
// in its place. The scroll content is made anew whenever the source announces another selected
// remote, so its position starts at the top. The page performs the scrolls the source asks for
// (aligning the anchor, a widget named after it, with the top of the area; over 0.25 s, easing
// in and out, when animated; nothing for an anchor not in the content), reports the content's
// position to the scrolled-state probe, and tells when it is shown and hidden, all through the
// mapping page's ports. On the source's change it updates what differs in place. Main thread
// only.

#include <QWidget>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Signal.h"
#include "Kestrune/settings_window/views/HardwareMappingPagePresenter.h"
#include "Kestrune/settings_window/views/SettingsPageSlots.h"

class QVariantAnimation;

namespace lumaro::viewkit {
class ScrollView;
class Text;
class Toggle;
}  // namespace lumaro::viewkit

namespace kestrune {

class PageHeader;
struct MappingPagePorts;
struct SettingsWindowPorts;
struct MappingScrollRequest;
struct ShortcutEditingTarget;
enum class RemoteButton;

// What fills the page's slots; each returns a new widget, or none for an empty slot, and is
// asked again only when what it is given changes. The widgets follow the window themselves.
class HardwareMappingPageSlots {
 public:
  virtual ~HardwareMappingPageSlots() = default;

  // The header band's remote selector in its horizontal form, taking the band's remaining
  // width at its trailing edge.
  virtual QWidget* remoteSelector(SettingsWindowPorts&) { return nullptr; }
  // Shown under the hairline while the macro feature shows mapping profiles.
  virtual QWidget* profileToolbar(SettingsWindowPorts&) { return nullptr; }
  // The binding editor's parts: the filter control in its 32-point bar, the action editor of
  // the target, the hold editor of a button (also the stand-alone one) and the gesture timing
  // section.
  virtual QWidget* actionFilterControl(SettingsWindowPorts&) { return nullptr; }
  virtual QWidget* actionEditor(SettingsWindowPorts&, const ShortcutEditingTarget&) {
    return nullptr;
  }
  virtual QWidget* holdEditor(SettingsWindowPorts&, RemoteButton, bool /*profileScoped*/) {
    return nullptr;
  }
  virtual QWidget* gestureTimingSection(SettingsWindowPorts&) { return nullptr; }
  virtual QWidget* voiceSettingsPanel(SettingsWindowPorts&, bool /*includeSiriScrollArrow*/) {
    return nullptr;
  }
};

// The canvas the page shows, owned by the page: made with each new scroll content, brought up to
// date on each change the page's source announces.
class HardwareMappingCanvas {
 public:
  virtual ~HardwareMappingCanvas() = default;

  // A new canvas for a new scroll content; the page places it.
  virtual QWidget* make() = 0;
  // Brings `canvas`, the one made last, up to date with the source.
  virtual void refresh(QWidget* canvas) = 0;
};

class HardwareMappingPage final : public QWidget {
 public:
  static constexpr int kScrollMilliseconds = 250;

  // The ports and the slots outlive the page. The window's ports are only handed to the slots,
  // whose editors read their own families' ports from them. Without a canvas an empty widget
  // stands in its place.
  HardwareMappingPage(MappingPagePorts& ports, SettingsWindowPorts& windowPorts,
                      HardwareMappingPageSlots& slots,
                      std::unique_ptr<HardwareMappingCanvas> canvas, bool includeSiriScrollArrow,
                      QWidget* parent = nullptr);
  ~HardwareMappingPage() override;

  // ---- The parts, for tests ----
  QWidget* headerBand() const { return headerBand_; }
  PageHeader* title() const { return title_; }
  lumaro::viewkit::Text* subtitle() const { return subtitle_; }
  lumaro::viewkit::Toggle* customMappingSwitch() const { return switch_; }
  // The selector's place: the slot's widget, or the empty one named "mappingRemoteSelectorSlot".
  QWidget* remoteSelector() const { return remoteSelector_; }
  QWidget* hairline() const { return hairline_; }
  // None while the toolbar is not shown.
  QWidget* profileToolbar() const { return profileToolbar_; }
  lumaro::viewkit::ScrollView* scrollView() const { return scrollView_; }
  // The scroll content ("mapping-page-top"), made anew for each selected remote.
  QWidget* content() const { return content_; }
  QWidget* canvas() const { return canvas_; }
  // The widget carrying the anchor while it is shown in the content; none otherwise.
  QWidget* anchor(std::string_view name) const;
  // The notices and the profile hint while they are shown; none otherwise.
  QWidget* importNotice() const;
  QWidget* corruptedNotice() const;
  lumaro::viewkit::Text* profileHint() const;
  // The animated scroll while it runs; none otherwise.
  QVariantAnimation* scrollAnimation() const { return animation_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  struct EditorKey {
    MappingEditorArea area = MappingEditorArea::none;
    std::string target;
    std::optional<RemoteButton> holdButton;
    MappingBindingEditorParts parts;
    bool profileScoped = false;
    friend bool operator==(const EditorKey&, const EditorKey&) = default;
  };

  void refresh();
  void makeContent();
  void refreshContent();
  void refreshEditorArea();
  QWidget* slotOrEmpty(QWidget* filled, const char* emptyName);
  void perform(const MappingScrollRequest& request);
  void probe();

  MappingPagePorts& ports_;
  SettingsWindowPorts& windowPorts_;
  HardwareMappingPageSlots& slots_;
  std::unique_ptr<HardwareMappingCanvas> canvasMaker_;
  const bool includeSiriScrollArrow_;

  QWidget* headerBand_;
  PageHeader* title_;
  lumaro::viewkit::Text* subtitle_;
  lumaro::viewkit::Toggle* switch_;
  QWidget* remoteSelector_;
  QWidget* hairline_;
  QWidget* toolbarHolder_;
  QWidget* profileToolbar_ = nullptr;
  lumaro::viewkit::ScrollView* scrollView_;

  // The content of the selected remote, and its parts.
  QWidget* content_ = nullptr;
  lumaro::viewkit::Text* hint_ = nullptr;
  QWidget* importHolder_ = nullptr;
  QWidget* corruptedHolder_ = nullptr;
  QWidget* canvas_ = nullptr;
  QWidget* editorHolder_ = nullptr;
  QWidget* voiceHolder_ = nullptr;
  std::optional<std::vector<MappingNoticeLine>> importLines_;
  std::optional<std::vector<MappingNoticeLine>> corruptedLines_;
  std::optional<EditorKey> editorKey_;

  QVariantAnimation* animation_ = nullptr;
  bool shown_ = false;
  std::vector<lumaro::Subscription> subscriptions_;
};

}  // namespace kestrune
