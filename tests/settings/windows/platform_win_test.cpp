// The Windows platform layer against a real registry and shell: Wine's, in a
// prefix into which scripts/test-windows has written the connections of
// registry.txt with reg.exe.
//
//   platform_win_tests.exe --entries registry.txt [--answers answers.txt] [gtest flags]
//
// With --answers it also writes its answers to the questions of probe.h, for
// the comparison with the Linux reader of the same prefix.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "probe.h"
#include "settings/platform.h"

namespace tornavel::settings {
namespace {

using probe::Entry;

// Set by main from the command line before the tests run, because Google Test creates the fixtures
// itself and leaves no way to pass them an argument.
std::string gEntriesFile;

// Builds a full path below HKLM; openSubKey, by contrast, takes the bare name relative to a key
// that is already open.
std::string connectionKey(const std::string& subkey) { return std::string(probe::kConexiones) + "\\" + subkey; }

class Win32Registry : public ::testing::Test {
 protected:
  // The entries are read again for each test, so no test can disturb the list another one sees.
  void SetUp() override { entries_ = probe::readEntries(gEntriesFile); }

  // Without a view, entries of both views are returned. The tests that compare registry contents
  // name the view, since the same list holds 32-bit and 64-bit entries.
  std::vector<Entry> of(Entry::Kind kind, const char* view = nullptr) const {
    std::vector<Entry> out;
    std::copy_if(entries_.begin(), entries_.end(), std::back_inserter(out),
                 [&](const Entry& e) { return e.kind == kind && (!view || e.view == view); });
    return out;
  }

  std::vector<std::string> connections() const {
    const auto key = platform_->openLocalMachineKey(probe::kConexiones);
    // A list key that cannot be opened gives an empty list, which the comparisons then report as a
    // difference instead of crashing.
    return key ? key->subKeyNames() : std::vector<std::string>{};
  }

  std::unique_ptr<Platform> platform_ = systemPlatform();
  std::vector<Entry> entries_;
};

TEST_F(Win32Registry, EveryValueTypeReadsAsText) {
  const auto written = of(Entry::Kind::Write, "32");
  // With no entries the loop below would check nothing and the test would still pass, so an empty
  // list is made a failure.
  ASSERT_FALSE(written.empty());
  for (const Entry& e : written) {
    const auto key = platform_->openLocalMachineKey(connectionKey(e.subkey));
    // A null key has to end the test here, because the next line dereferences it.
    ASSERT_NE(key, nullptr) << e.subkey;
    EXPECT_EQ(key->readString(e.value), e.expected) << e.subkey << " \\ " << e.value << " (" << e.type << ")";
  }
}

TEST_F(Win32Registry, SubkeysAreExactlyTheConnectionsOfThe32BitView) {
  std::vector<std::string> expected;
  // The entries describe values, so a connection with several values appears several times; each
  // name is kept once. Both lists are sorted afterwards because the order of enumeration is no
  // part of the check.
  for (const Entry& e : of(Entry::Kind::Write, "32"))
    if (std::find(expected.begin(), expected.end(), e.subkey) == expected.end()) expected.push_back(e.subkey);
  std::vector<std::string> names = connections();
  std::sort(expected.begin(), expected.end());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, expected);
}

// Connections written only to the 64-bit view must stay hidden on both routes, opened from HKLM
// and opened below the list's key.
TEST_F(Win32Registry, KeyOnlyInThe64BitViewIsNotSeen) {
  const auto only64 = of(Entry::Kind::Write, "64");
  ASSERT_FALSE(only64.empty());
  const auto list = platform_->openLocalMachineKey(probe::kConexiones);
  ASSERT_NE(list, nullptr);
  for (const Entry& e : only64) {
    EXPECT_EQ(platform_->openLocalMachineKey(connectionKey(e.subkey)), nullptr) << e.subkey;
    EXPECT_EQ(list->openSubKey(e.subkey), nullptr) << e.subkey;
    // It is there all the same, for a program that reads the 64-bit view.
    HKEY key = nullptr;
    const std::string path = connectionKey(e.subkey);
    // KEY_WOW64_64KEY selects the 64-bit view whatever the program's own width. Success here
    // proves that the null results above come from the choice of view and not from a key that was
    // never written.
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ | KEY_WOW64_64KEY, &key), ERROR_SUCCESS);
    if (key) RegCloseKey(key);
  }
}

TEST_F(Win32Registry, NamesSpelledInAnotherCase) {
  // A connection's key opened from HKLM, and below the list's key as the
  // catalogue's lookup opens it.
  const auto list = platform_->openLocalMachineKey(probe::kConexiones);
  ASSERT_NE(list, nullptr);
  // Read entries spell the names in another case than they were written with; both ways of opening
  // the key must give the same value.
  for (const Entry& e : of(Entry::Kind::Read)) {
    const auto key = platform_->openLocalMachineKey(connectionKey(e.subkey));
    const auto below = list->openSubKey(e.subkey);
    ASSERT_NE(key, nullptr) << e.subkey;
    ASSERT_NE(below, nullptr) << e.subkey;
    EXPECT_EQ(key->readString(e.value), e.expected) << e.subkey << " \\ " << e.value;
    EXPECT_EQ(below->readString(e.value), e.expected) << e.subkey << " \\ " << e.value << ", below the list";
  }
  const std::vector<std::string> names = connections();
  // Find entries expect the name as the registry stores it, not as it was asked for, or kNone when
  // no listed name matches under equalsIgnoringCase.
  for (const Entry& e : of(Entry::Kind::Find)) {
    const auto it =
        std::find_if(names.begin(), names.end(), [&](const std::string& n) { return equalsIgnoringCase(n, e.subkey); });
    EXPECT_EQ(it == names.end() ? probe::kNone : *it, e.expected) << "looking up " << e.subkey;
  }
}

// What is missing is reported in two ways: a key that does not exist gives a null pointer, a value
// that does not exist an empty text.
TEST_F(Win32Registry, MissingKeysAndValues) {
  EXPECT_EQ(platform_->openLocalMachineKey("SOFTWARE\\Microsip\\No existe"), nullptr);
  const auto written = of(Entry::Kind::Write, "32");
  ASSERT_FALSE(written.empty());
  const std::string connection = written.front().subkey;
  EXPECT_EQ(platform_->openLocalMachineKey(connectionKey(connection + "\\Más abajo")), nullptr);
  const auto key = platform_->openLocalMachineKey(connectionKey(connection));
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(key->readString("No existe"), "");
  // A connection has values but no keys below it, so enumerating it must give an empty list.
  EXPECT_TRUE(key->subKeyNames().empty());
}

TEST(Win32EqualsIgnoringCase, UserLocale) {
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  };
  // Only letter case may be ignored: "ñandú" equals "ÑANDÚ", but "Nandu" does not equal "Ñandú",
  // and an underscore is not a space. The pair "abc" and "abcd" makes sure a shared beginning is
  // not enough.
  const std::vector<Case> cases = {
      {"Almacén", "ALMACÉN", true},
      {"ñandú", "ÑANDÚ", true},
      {"Sucursal_2", "SUCURSAL_2", true},
      {"", "", true},
      {"Almacen", "Almacén", false},
      {"Nandu", "Ñandú", false},
      {"abc", "abcd", false},
      {"Sucursal_2", "Sucursal 2", false},
  };
  for (const Case& c : cases) EXPECT_EQ(equalsIgnoringCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
}

// Converts in two calls, the first to learn the length and the second to fill the buffer. Length
// -1 makes the count include the closing NUL, so "abc" gives 4, and pop_back removes that NUL from
// the finished string.
std::wstring wide(const char* utf8) {
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
  std::wstring w(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8, -1, w.data(), n);
  w.pop_back();
  return w;
}

TEST(Win32Folders, CommonApplicationDataIsAnExistingFolder) {
  const auto platform = systemPlatform();
  const std::string folder = platform->specialFolder(kCsidlCommonAppData);
  ASSERT_FALSE(folder.empty());
  const DWORD attributes = GetFileAttributesW(wide(folder.c_str()).c_str());
  ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES) << folder;
  EXPECT_NE(attributes & FILE_ATTRIBUTE_DIRECTORY, 0u) << folder;
  // The folder does exist, as the attributes have just shown; fileExists must still say no,
  // because it answers for files only.
  EXPECT_FALSE(platform->fileExists(folder));
  EXPECT_EQ(platform->specialFolder(0x00fe), "");  // no such folder: the lookup fails
}

TEST(Win32Folders, FileExistsFollowsWindowsNameRules) {
  const auto platform = systemPlatform();
  const std::string folder = platform->specialFolder(kCsidlCommonAppData) + "\\Microsip prueba ñ";
  const std::string file = folder + "\\ProgramData.xml";
  // A folder left behind by an earlier run is accepted, and CREATE_ALWAYS below likewise replaces
  // a leftover file, so the test can be repeated in the same prefix.
  ASSERT_TRUE(CreateDirectoryW(wide(folder.c_str()).c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
  const HANDLE h =
      CreateFileW(wide(file.c_str()).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // The file was opened with no sharing, so the handle is closed before the platform layer looks
  // at it.
  CloseHandle(h);

  struct Case {
    std::string path;
    bool exists;
  };
  // The second row spells folder and file in the other case, "Ñ" included, and must find the same
  // file. The folder itself, a missing file and an empty path all count as not existing.
  const std::vector<Case> cases = {
      {file, true},    {platform->specialFolder(kCsidlCommonAppData) + "\\MICROSIP PRUEBA Ñ\\programdata.XML", true},
      {folder, false}, {folder + "\\Otro.xml", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(platform->fileExists(c.path), c.exists) << c.path;
  // Here the path already is a native one and has to come back unchanged.
  EXPECT_EQ(platform->nativePath(file), file);

  // The file goes first because RemoveDirectoryW removes only empty folders.
  DeleteFileW(wide(file.c_str()).c_str());
  RemoveDirectoryW(wide(folder.c_str()).c_str());
}

}  // namespace
}  // namespace tornavel::settings

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  std::string answersFile;
  // InitGoogleTest has already taken its own flags out of argv, so what is left is read as pairs
  // of option and value. The bound i + 1 < argc keeps the loop from reading past a last option
  // without a value, and unknown pairs are passed over.
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--entries") == 0)
      tornavel::settings::gEntriesFile = argv[i + 1];
    else if (std::strcmp(argv[i], "--answers") == 0)
      answersFile = argv[i + 1];
  }
  // Without the entries file the registry tests have nothing to compare with, so the program stops
  // with status 2 before running any.
  if (tornavel::settings::gEntriesFile.empty()) {
    std::fprintf(stderr, "usage: %s --entries registry.txt [--answers answers.txt] [gtest flags]\n", argv[0]);
    return 2;
  }
  // The result is kept and not returned at once, so the answers are written even when tests fail.
  const int failed = RUN_ALL_TESTS();
  if (!answersFile.empty()) {
    try {
      const auto entries = tornavel::settings::probe::readEntries(tornavel::settings::gEntriesFile);
      // Binary mode keeps line ends as they are; in text mode Windows would turn each "\n" into
      // "\r\n", which would get in the way of the comparison.
      std::ofstream out(answersFile, std::ios::binary);
      out << tornavel::settings::probe::formatAnswers(
          tornavel::settings::probe::ask(*tornavel::settings::systemPlatform(), entries));
      // A stream reports errors only when asked. The flush forces the data out, and the check also
      // catches a file that could not be opened, since the stream has been in a failed state since
      // then.
      if (!out.flush()) throw std::runtime_error(answersFile + ": cannot be written");
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s\n", e.what());
      return 1;
    }
  }
  return failed;
}
