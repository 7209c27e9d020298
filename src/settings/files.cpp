#include "settings/files.h"

#include <cstdio>
#include <memory>

namespace tornavel::settings {

FileRead readFileBytes(const std::string& nativePath, std::string& bytes) {
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(nativePath.c_str(), "rb"), std::fclose);
  if (!f) return FileRead::CannotOpen;
  bytes.clear();
  char buf[1 << 16];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f.get())) > 0) bytes.append(buf, n);
  return std::ferror(f.get()) ? FileRead::CannotRead : FileRead::Ok;
}

}  // namespace tornavel::settings
