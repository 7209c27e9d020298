#pragma once
// Wine keeps HKEY_LOCAL_MACHINE in the prefix's system.reg. Microsip runs
// under Wine on Linux workstations, so its connection catalogue is read from
// that file.

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "settings/platform.h"
#include "settings/regvalue.h"

namespace tornavel::settings {

class RegistryFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The parsed contents of a Wine registry file.
class WineRegistry {
 public:
  // Parses the whole file. Throws RegistryFileError naming `fileName` and the
  // line when the text is not a registry file.
  static WineRegistry parse(std::string_view bytes, const std::string& fileName);
  // "#arch=win64" in the header.
  bool is64Bit() const;
  // Opens a key by its path relative to the file's root (HKLM for system.reg),
  // matching names without regard to case; nullptr when absent. Keys that
  // exist only as parents of deeper keys are found too.
  std::unique_ptr<RegistryKey> openKey(const std::string& path) const;

  struct Node;

 private:
  std::shared_ptr<Node> root_;
  bool win64_ = false;
};

// The platform of a Wine prefix: ProgramData and system.reg inside it.
// An empty or missing prefix has neither folder nor registry.
class WinePlatform : public Platform {
 public:
  explicit WinePlatform(std::string prefixDir);
  // $WINEPREFIX, else $HOME/.wine.
  static std::string defaultPrefix();

  std::string specialFolder(int csidl) const override;
  std::string nativePath(const std::string& path) const override;
  bool fileExists(const std::string& path) const override;
  std::unique_ptr<RegistryKey> openLocalMachineKey(const std::string& path) const override;
  std::string winePrefix() const override { return prefix_; }

 private:
  std::string prefix_;
};

// Resolves a path the way Windows' file system would find it: backslashes are
// separators and each component that does not exist as written is matched
// against the directory's entries without regard to case.
std::string resolvePathIgnoringCase(const std::string& path);

}  // namespace tornavel::settings
