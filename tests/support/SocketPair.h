#pragma once

// A connected pair of non-blocking stream sockets, for a thread that watches one end while the
// test writes to the other.

#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Foundation/files/Files.h"

namespace lumaro::test {

struct SocketPair {
  FileDescriptor read;
  FileDescriptor write;

  SocketPair() {
    int ends[2] = {-1, -1};
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, ends), 0);
    read.reset(ends[0]);
    write.reset(ends[1]);
  }
  void send(char byte) const { ASSERT_EQ(::write(write.get(), &byte, 1), 1); }
};

}  // namespace lumaro::test
