/*
 * Holds secret bytes in one fixed buffer and zeroes it before the memory is freed. Appending and
 * truncating rely on size_ never exceeding capacity_.
 */
#include "text/secret.h"

#include <stdexcept>
#include <utility>

namespace tornavel {

void wipe(void* p, std::size_t n) noexcept {
  // Writes through a volatile pointer must be kept, even just before the memory is freed.
  volatile unsigned char* b = static_cast<volatile unsigned char*>(p);
  for (std::size_t i = 0; i < n; ++i) b[i] = 0;
}

void wipe(std::string& s) noexcept {
  // The whole capacity: bytes past the end may be left from a longer value.
  wipe(s.data(), s.capacity());
  s.clear();
}

Secret::Secret(std::size_t capacity) : data_(new char[capacity > 0 ? capacity : 1]()), capacity_(capacity) {}

Secret::Secret(Secret&& other) noexcept
    : data_(std::move(other.data_)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

Secret& Secret::operator=(Secret&& other) noexcept {
  if (this != &other) {
    // Without this the assignment below would free the old buffer unwiped.
    release();
    data_ = std::move(other.data_);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
  }
  return *this;
}

void Secret::append(std::string_view bytes) {
  // Checked before copying, so a refused append changes nothing.
  if (bytes.size() > capacity_ - size_) tooLong();
  for (const char c : bytes) data_[size_++] = c;
}

void Secret::truncate(std::size_t n) noexcept {
  if (n >= size_) return;
  wipe(data_.get() + n, size_ - n);
  size_ = n;
}

void Secret::tooLong() { throw std::length_error("secret longer than its reserved room"); }

void Secret::release() noexcept {
  // The whole capacity, since an appendWith callback may write bytes and then throw before size_
  // counts them.
  if (data_) wipe(data_.get(), capacity_);
  data_.reset();
  size_ = 0;
  capacity_ = 0;
}

}  // namespace tornavel
