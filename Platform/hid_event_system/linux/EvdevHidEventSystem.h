#pragma once

// The HID event system over the kernel's event nodes: a service per keyboard-capable event node
// (udev's ID_INPUT_KEY), whose registry identifier is the kernel's number of its input device.
// "VendorID", "ProductID" and "LocationID" come from the input device (the location as the HID
// device list makes it, so the services of one remote share it). "UserKeyMapping" is the node's
// kernel keymap: an entry's source (page << 32 | usage) is the scancode page << 16 | usage, its
// destination goes through the reviewed table of EvdevKeyCodes.h, and a write sets each entry with
// EVIOCSKEYCODE_V2 after saving the scancode's original key code, and gives the original back to
// every entry the write drops. A write with a destination the table lacks, or a source beyond 16
// bits, changes nothing and is refused. Reading lists the written entries the kernel still holds;
// an entry whose scancode the node does not carry holds by itself (the node never sends it).
// The kernel keeps a keymap after this process dies and forgets it when the remote reconnects;
// the key mappers' recovery record and re-apply cover both. Main queue only.

#include <memory>

#include "Foundation/Expected.h"
#include "Foundation/SystemError.h"
#include "Platform/hid_event_system/HidEventSystem.h"

namespace lumaro::platform {

class EvdevHidEventSystem final : public HidEventSystem {
 public:
  // Fails when libudev gives no context.
  static Expected<std::unique_ptr<EvdevHidEventSystem>, SystemError> make();

  std::shared_ptr<HidEventSystemClient> createSimpleClient() override;

  struct Keymaps;

 private:
  EvdevHidEventSystem();

  // What was written to each node and the key codes it replaced, across clients.
  std::shared_ptr<Keymaps> keymaps_;
};

}  // namespace lumaro::platform
