#pragma once

// The Linux host, and the host the environment asks for: the shell's part of the host, so that
// what makes a coordinator on the host library alone (the coordinator's testbed, the benchmarks)
// builds none of the Linux backends.

#include <memory>
#include <string>

#include "Foundation/Expected.h"
#include "Kestrune/app/Host.h"
#include "Platform/bundle/BundleInformation.h"
#include "Platform/environment/ProcessEnvironment.h"

namespace lumaro {
class Clock;
class MainQueue;
}  // namespace lumaro

namespace kestrune {

// The Linux backend of each family that has one (user defaults as property lists in the XDG
// config home, desktop entries for installed applications, bluetoothd over the system bus for
// Bluetooth Low Energy and the paired devices, udev, hidraw and the event nodes for the HID
// families, the session's PulseAudio server for audio, the system log, the freedesktop trash, an
// XDG autostart entry for the login item, the rights database file and the Unix socket of the
// installed HCI trace helper, the signing information of the bundle), the simulated backend of
// the others. Only the first step: see attachMainQueue().
std::unique_ptr<Host> makeLinuxHost(const lumaro::Clock& clock,
                                    lumaro::platform::ProcessEnvironment process,
                                    lumaro::platform::BundleInformation bundle);

// Why the environment gave no host.
struct HostSelectionError {
  enum class Reason {
    unknownHost,         // KESTRUNE_HOST names neither host
    missingStateFolder,  // the simulated host has no state folder to live in
  };
  Reason reason = Reason::unknownHost;
  // The value that named no host (unknownHost).
  std::string requested;

  // One line that says what is wrong, as the application prints it.
  std::string description() const;
  friend bool operator==(const HostSelectionError&, const HostSelectionError&) = default;
};

// The host the environment asks for: "KESTRUNE_HOST=sim" gives the simulated host with its
// root at "sim-host" in the application's state folder ("$XDG_STATE_HOME/k4t4t", where its
// logs go); unset, empty or "linux" gives the Linux host. A scripted run (a non-empty
// "KESTRUNE_SIM_SCENARIO") always gets the simulated host, whatever "KESTRUNE_HOST" says. Fails
// for an unknown value, or for a simulated host without a state folder. The first step only
// (attachMainQueue()).
lumaro::Expected<std::unique_ptr<Host>, HostSelectionError> makeHost(
    const lumaro::Clock& clock, lumaro::platform::ProcessEnvironment process,
    lumaro::platform::BundleInformation bundle);
// Both steps at once.
lumaro::Expected<std::unique_ptr<Host>, HostSelectionError> makeHost(
    lumaro::MainQueue& mainQueue, lumaro::platform::ProcessEnvironment process,
    lumaro::platform::BundleInformation bundle);

}  // namespace kestrune
