// The pasteboard over Qt's clipboard, offscreen: the shared pasteboard contract.

#include "Kestrune/app/qt/QtPasteboard.h"

#include "tests/support/PasteboardContractTests.h"

namespace lumaro::test {

INSTANTIATE_TYPED_TEST_SUITE_P(Qt, PasteboardContract, testing::Types<kestrune::QtPasteboard>);

}  // namespace lumaro::test
