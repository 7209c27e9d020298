// The Windows platform: the real shell folders, file system and registry.
// Only built on Windows. It needs nothing beyond the Windows SDK and sources
// of ours that need only the standard library, so that it can be built and
// tried on its own with a cross compiler and Wine.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <shlobj.h>

#include <cwchar>
#include <memory>
#include <string>
#include <vector>

#include "settings/platform.h"
#include "settings/regvalue.h"
#include "text/codepage.h"

#ifdef _MSC_VER
#pragma comment(lib, "advapi32.lib")
#pragma comment(lib, "shell32.lib")
#endif

namespace tornavel::settings {

namespace {

constexpr DWORD kReadThe32BitView = KEY_READ | KEY_WOW64_32KEY;  // 0x20219
static_assert(kReadThe32BitView == 0x20219);

std::wstring toWide(const std::string& utf8) { return utf8ToWide(utf8); }
std::string fromWide(const wchar_t* text, std::size_t length) { return wideToUtf8({text, length}); }

// The text of a value depends on these; regvalue.h numbers them without windows.h.
static_assert(kRegSz == REG_SZ && kRegExpandSz == REG_EXPAND_SZ && kRegBinary == REG_BINARY && kRegDword == REG_DWORD);

std::unique_ptr<RegistryKey> openKey(HKEY parent, const std::string& path);

class Win32Key final : public RegistryKey {
 public:
  explicit Win32Key(HKEY key) : key_(key) {}
  ~Win32Key() override { RegCloseKey(key_); }
  Win32Key(const Win32Key&) = delete;
  Win32Key& operator=(const Win32Key&) = delete;

  std::unique_ptr<RegistryKey> openSubKey(const std::string& path) const override { return openKey(key_, path); }

  std::vector<std::string> subKeyNames() const override {
    // Key names are at most 255 characters; the loop below copes with more anyway.
    constexpr std::size_t kLargestBuffer = 32768;
    std::vector<wchar_t> buf(256);
    std::vector<std::string> names;
    for (DWORD index = 0;;) {
      DWORD length = static_cast<DWORD>(buf.size());
      const LONG rc = RegEnumKeyExW(key_, index, buf.data(), &length, nullptr, nullptr, nullptr, nullptr);
      if (rc == ERROR_MORE_DATA && buf.size() < kLargestBuffer) {
        buf.resize(buf.size() * 2);
        continue;
      }
      // ERROR_NO_MORE_ITEMS ends the list; any other failure ends it too.
      if (rc != ERROR_SUCCESS) break;
      names.push_back(fromWide(buf.data(), length));
      ++index;
    }
    return names;
  }

  std::string readString(const std::string& name) const override {
    const std::wstring wideName = toWide(name);
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExW(key_, wideName.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return {};
    // Another program may enlarge the value between asking its size and reading it.
    for (int attempt = 0; attempt < 4; ++attempt) {
      if (size == 0) return {};
      std::vector<BYTE> data(size);
      DWORD got = size;
      const LONG rc = RegQueryValueExW(key_, wideName.c_str(), nullptr, &type, data.data(), &got);
      if (rc == ERROR_SUCCESS) {
        data.resize(got);
        return regValueAsText(type, {reinterpret_cast<const char*>(data.data()), data.size()});
      }
      if (rc != ERROR_MORE_DATA) return {};
      size = got;
    }
    return {};
  }

 private:
  HKEY key_;
};

// Microsip is a 32-bit program: read the view it writes to.
std::unique_ptr<RegistryKey> openKey(HKEY parent, const std::string& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(parent, toWide(path).c_str(), 0, kReadThe32BitView, &key) != ERROR_SUCCESS) return nullptr;
  try {
    return std::make_unique<Win32Key>(key);
  } catch (...) {
    RegCloseKey(key);
    throw;
  }
}

class Win32Platform final : public Platform {
 public:
  std::string specialFolder(int csidl) const override {
    wchar_t buf[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, buf))) return {};
    return fromWide(buf, wcsnlen(buf, MAX_PATH));
  }

  std::string nativePath(const std::string& path) const override { return path; }

  bool fileExists(const std::string& path) const override {
    const DWORD attributes = GetFileAttributesW(toWide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  }

  std::unique_ptr<RegistryKey> openLocalMachineKey(const std::string& path) const override {
    return openKey(HKEY_LOCAL_MACHINE, path);
  }
};

}  // namespace

std::unique_ptr<Platform> systemPlatform() { return std::make_unique<Win32Platform>(); }

bool equalsIgnoringCase(const std::string& a, const std::string& b) {
  if (a == b) return true;
  const std::wstring wa = toWide(a);
  const std::wstring wb = toWide(b);
  return CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, wa.data(), static_cast<int>(wa.size()), wb.data(),
                        static_cast<int>(wb.size())) == CSTR_EQUAL;
}

}  // namespace tornavel::settings
