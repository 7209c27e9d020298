#pragma once
// The few services of the operating system that the connection settings need:
// the common application-data folder, file tests that follow Windows' name
// rules, and the 32-bit view of HKEY_LOCAL_MACHINE. On Linux they come from
// the Wine prefix in which Microsip runs.

#include <memory>
#include <string>
#include <vector>

namespace tornavel::settings {

inline constexpr int kCsidlCommonAppData = 0x0023;

// An open registry key, read only.
class RegistryKey {
 public:
  virtual ~RegistryKey() = default;
  // Names of the direct subkeys, in the registry's enumeration order.
  virtual std::vector<std::string> subKeyNames() const = 0;
  // A value read as text: missing/empty -> "", REG_SZ and REG_EXPAND_SZ (not
  // expanded) up to the first NUL, REG_DWORD in decimal, anything else as
  // upper-case hex bytes separated by commas. Never fails.
  virtual std::string readString(const std::string& name) const = 0;
  // A key below this one by its path relative to it, matched as
  // Platform::openLocalMachineKey matches; nullptr when absent. It is read
  // from the same state of the registry as this key, so the keys of one
  // lookup agree with each other.
  virtual std::unique_ptr<RegistryKey> openSubKey(const std::string& path) const = 0;
};

class Platform {
 public:
  virtual ~Platform() = default;
  // Path of a shell special folder by CSIDL number; "" when the lookup fails.
  virtual std::string specialFolder(int csidl) const = 0;
  // Turns a path written the Windows way (backslashes, any letter case) into
  // one the C library can open. Identity on Windows.
  virtual std::string nativePath(const std::string& path) const = 0;
  // True when `path` names an existing entry that is not a directory.
  virtual bool fileExists(const std::string& path) const = 0;
  // Opens HKEY_LOCAL_MACHINE\<path> in the 32-bit view for reading; nullptr
  // when it cannot be opened. Throws std::runtime_error when the registry
  // itself cannot be read.
  virtual std::unique_ptr<RegistryKey> openLocalMachineKey(const std::string& path) const = 0;
  // The Wine prefix the folder and the registry come from; none on Windows,
  // where they are the machine's own.
  virtual std::string winePrefix() const { return {}; }
};

// The platform of the machine the program runs on.
std::unique_ptr<Platform> systemPlatform();

// The case-insensitive comparison the registry match uses (user's locale).
bool equalsIgnoringCase(const std::string& a, const std::string& b);

}  // namespace tornavel::settings
