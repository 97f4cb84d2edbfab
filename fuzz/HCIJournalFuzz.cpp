// Fuzzes the helper's journal reader over arbitrary bytes: a record it reads writes and reads
// back unchanged.

#include <cstdint>
#include <cstdlib>

#include "fuzz/FuzzTarget.h"
#include "k4t4tK4HCIService/PersistedHCIState.h"

LUMARO_FUZZ_TARGET(hci_journal)(const std::uint8_t* data, std::size_t size) {
  using namespace lumaro::hci;
  auto state = decodePersistedHCIState({data, size});
  if (!state) {
    return 0;
  }
  if (decodePersistedHCIState(encodePersistedHCIState(*state)) != state) {
    std::abort();
  }
  return 0;
}
