#pragma once

// Reads a fuzz input byte by byte, for entry points that turn the input into a sequence of
// steps; zeros once the input runs out.

#include <cstddef>
#include <cstdint>
#include <span>

namespace lumaro::fuzz {

class FuzzBytes {
 public:
  FuzzBytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool done() const { return offset_ >= size_; }
  std::uint8_t next() { return offset_ < size_ ? data_[offset_++] : 0; }
  // Up to `count` of the next bytes: fewer when the input ends first.
  std::span<const std::uint8_t> take(std::size_t count) {
    const std::size_t available = offset_ < size_ ? size_ - offset_ : 0;
    const std::size_t length = count < available ? count : available;
    const std::span<const std::uint8_t> bytes(data_ + offset_, length);
    offset_ += length;
    return bytes;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t offset_ = 0;
};

}  // namespace lumaro::fuzz
