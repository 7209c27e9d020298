#include "settings/files.h"

#include <cstdio>
#include <memory>

#ifdef _WIN32
#include "text/codepage.h"
#endif

namespace tornavel::settings {
namespace {

// Paths are UTF-8 inside the program; Windows' narrow fopen would read them
// in the ANSI code page, and miss a folder named beyond it.
std::FILE* openForReading(const std::string& path) {
#ifdef _WIN32
  return _wfopen(utf8ToWide(path).c_str(), L"rb");
#else
  return std::fopen(path.c_str(), "rb");
#endif
}

}  // namespace

FileRead readFileBytes(const std::string& nativePath, std::string& bytes) {
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(openForReading(nativePath), std::fclose);
  if (!f) return FileRead::CannotOpen;
  bytes.clear();
  char buf[1 << 16];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f.get())) > 0) bytes.append(buf, n);
  return std::ferror(f.get()) ? FileRead::CannotRead : FileRead::Ok;
}

}  // namespace tornavel::settings
