/*
 * Gives tests a scratch folder, a working directory and environment variables that are undone by
 * destructors, plus a helper that encodes text as UTF-16LE. Each constructor records what its
 * destructor puts back or removes. Locals die in reverse order, so a ScopedCwd that enters a
 * TempDir belongs after it: the process then leaves the folder before the folder is deleted.
 */
#include "support/tempdir.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include <QString>

#ifdef _WIN32
#include <random>
#endif

namespace tornavel::test {

TempDir::TempDir() : TempDir(std::filesystem::temp_directory_path()) {}

TempDir::TempDir(const std::filesystem::path& parent) {
#ifdef _WIN32
  // No mkdtemp: a random name, taken only when create_directory made it.
  static std::mt19937 random{std::random_device{}()};
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto candidate = parent / ("tornavel-test-" + std::to_string(random()));
    // False means the folder already existed, so another name is tried; other failures, such as a
    // missing parent, throw at once.
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot make a scratch folder in " + parent.string());
#else
  std::string tmpl = (parent / "tornavel-test-XXXXXX").string();
  // mkdtemp replaces the X's inside tmpl itself, which is why the string is mutable and holds the
  // real name afterwards.
  if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
#endif
}

TempDir::~TempDir() {
  // The error_code overload keeps a failed removal from throwing out of a destructor, which would
  // end the test program.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::filesystem::path TempDir::write(const std::string& relative, std::string_view bytes) const {
  auto full = path_ / relative;
  std::filesystem::create_directories(full.parent_path());
  std::ofstream out(full, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + full.string());
  return full;
}

std::filesystem::path TempDir::mkdir(const std::string& relative) const {
  auto full = path_ / relative;
  std::filesystem::create_directories(full);
  return full;
}

ScopedCwd::ScopedCwd(const std::filesystem::path& dir) : previous_(std::filesystem::current_path()) {
  std::filesystem::current_path(dir);
}

ScopedCwd::~ScopedCwd() {
  std::error_code ec;
  std::filesystem::current_path(previous_, ec);
}

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
  // Copied before set runs, because changing the variable may invalidate the pointer getenv
  // returned.
  if (const char* old = std::getenv(name)) {
    had_ = true;
    old_ = old;
  }
  set(name, value);
}

ScopedEnv::~ScopedEnv() { set(name_.c_str(), had_ ? old_.c_str() : nullptr); }

void ScopedEnv::set(const char* name, const char* value) {
#ifdef _WIN32
  // Windows has no empty variables: an empty value removes it, as unsetenv.
  ::_putenv_s(name, value ? value : "");
#else
  if (value)
    ::setenv(name, value, 1);
  else
    ::unsetenv(name);
#endif
}

std::string utf16le(std::string_view utf8) {
  const QString s = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
  std::string out;
  for (QChar c : s) {
    // Low byte first: "ñ" (U+00F1) gives F1 00. No byte order mark is added.
    out.push_back(static_cast<char>(c.unicode() & 0xFF));
    out.push_back(static_cast<char>(c.unicode() >> 8));
  }
  return out;
}

}  // namespace tornavel::test
