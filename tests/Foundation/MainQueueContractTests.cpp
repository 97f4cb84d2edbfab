// The main-queue contract on the queues of Foundation: the virtual one of the tests and the
// event loop of processes without Qt.

#include "tests/support/MainQueueContractTests.h"

#include "Foundation/dispatch/EventLoopMainQueue.h"
#include "Foundation/dispatch/VirtualMainQueue.h"

namespace lumaro::test {
namespace {

using FoundationQueues = testing::Types<VirtualMainQueue, EventLoopMainQueue>;
INSTANTIATE_TYPED_TEST_SUITE_P(Foundation, MainQueueContract, FoundationQueues);

}  // namespace
}  // namespace lumaro::test
