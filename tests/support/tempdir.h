#pragma once
// Scratch folders for tests that read real files: each test gets its own,
// removed when it ends.

#include <filesystem>
#include <string>
#include <string_view>

namespace tornavel::test {

class TempDir {
 public:
  TempDir();
  // In `parent` rather than the system's temporary folder.
  explicit TempDir(const std::filesystem::path& parent);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // Writes `bytes` to `relative` (parent folders made as needed); returns the full path.
  std::filesystem::path write(const std::string& relative, std::string_view bytes) const;
  std::filesystem::path mkdir(const std::string& relative) const;

 private:
  std::filesystem::path path_;
};

// Changes the working directory for the life of the object.
class ScopedCwd {
 public:
  explicit ScopedCwd(const std::filesystem::path& dir);
  ~ScopedCwd();
  ScopedCwd(const ScopedCwd&) = delete;
  ScopedCwd& operator=(const ScopedCwd&) = delete;

 private:
  std::filesystem::path previous_;
};

// Sets (or, with nullptr, unsets) an environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  static void set(const char* name, const char* value);
  std::string name_;
  std::string old_;
  bool had_ = false;
};

// UTF-16LE bytes of a UTF-8 text, for files Windows programs write that way.
std::string utf16le(std::string_view utf8);

}  // namespace tornavel::test
