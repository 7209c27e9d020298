#pragma once
// A password, and whatever is built from it on its way to the attach
// parameter block. Plain strings grow by reallocating, leave their old
// buffer behind unwiped, and copy themselves whenever they are passed by
// value; this buffer is reserved once, at its full size, is never copied,
// and is zeroed before its memory goes back.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace tornavel {

// Zeroes `n` bytes at `p` in a way the compiler may not leave out as a dead
// store.
void wipe(void* p, std::size_t n) noexcept;

// Zeroes every byte a plain string holds, then empties it: for a buffer that
// cannot be a Secret (one a library hands back).
void wipe(std::string& s) noexcept;

class Secret {
 public:
  Secret() = default;
  // Room for `capacity` bytes, taken now; appending beyond it throws
  // std::length_error instead of moving the bytes elsewhere.
  explicit Secret(std::size_t capacity);
  ~Secret() { release(); }

  Secret(const Secret&) = delete;
  Secret& operator=(const Secret&) = delete;
  // The buffer changes hands; the bytes are not copied.
  Secret(Secret&& other) noexcept;
  Secret& operator=(Secret&& other) noexcept;

  std::string_view view() const { return {data_.get(), size_}; }
  const char* data() const { return data_.get(); }
  char* data() { return data_.get(); }
  std::size_t size() const { return size_; }
  std::size_t capacity() const { return capacity_; }
  bool empty() const { return size_ == 0; }

  void append(std::string_view bytes);
  void push_back(char c) { append(std::string_view(&c, 1)); }
  // Lets `write(char* at, std::size_t room)` put bytes straight after the
  // contents, with no buffer in between, and return how many it put.
  template <class Write>
  void appendWith(Write&& write) {
    const std::size_t n = write(data_.get() + size_, capacity_ - size_);
    if (n > capacity_ - size_) tooLong();
    size_ += n;
  }
  // Keeps the first `n` bytes and zeroes the rest.
  void truncate(std::size_t n) noexcept;
  void clear() noexcept { truncate(0); }

 private:
  [[noreturn]] static void tooLong();
  void release() noexcept;

  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace tornavel
