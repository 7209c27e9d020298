// The Windows platform: the real shell folders, file system and registry.
// Only built on Windows.

#ifdef _WIN32

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <shlobj.h>

#include <cwchar>
#include <memory>
#include <string>
#include <vector>

#include <QByteArray>
#include <QString>

#include "settings/platform.h"
#include "settings/winereg.h"

#ifdef _MSC_VER
#pragma comment(lib, "advapi32.lib")
#pragma comment(lib, "shell32.lib")
#endif

namespace tornavel::settings {

namespace {

std::wstring toWide(const std::string& utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())).toStdWString();
}

std::string fromWide(const wchar_t* text, std::size_t length) {
  const QByteArray b = QString::fromWCharArray(text, static_cast<qsizetype>(length)).toUtf8();
  return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

class Win32Key final : public RegistryKey {
 public:
  explicit Win32Key(HKEY key) : key_(key) {}
  ~Win32Key() override { RegCloseKey(key_); }
  Win32Key(const Win32Key&) = delete;
  Win32Key& operator=(const Win32Key&) = delete;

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
      std::string data(size, '\0');
      DWORD got = size;
      const LONG rc = RegQueryValueExW(key_, wideName.c_str(), nullptr, &type,
                                       reinterpret_cast<BYTE*>(data.data()), &got);
      if (rc == ERROR_SUCCESS) {
        data.resize(got);
        return regValueAsText(RegValue{static_cast<unsigned>(type), data});
      }
      if (rc != ERROR_MORE_DATA) return {};
      size = got;
    }
    return {};
  }

 private:
  HKEY key_;
};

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
    // Microsip is a 32-bit program: read the view it writes to.
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, toWide(path).c_str(), 0, KEY_READ | KEY_WOW64_32KEY, &key) !=
        ERROR_SUCCESS)
      return nullptr;
    try {
      return std::make_unique<Win32Key>(key);
    } catch (...) {
      RegCloseKey(key);
      throw;
    }
  }
};

}  // namespace

std::unique_ptr<Platform> makeWin32Platform() { return std::make_unique<Win32Platform>(); }

}  // namespace tornavel::settings

#endif  // _WIN32
