#include <windows.h>

#include "cli/journal.h"
#include "text/codepage.h"

namespace tornavel::cli {
namespace {

// The system's own words for an error it has no better name for here.
std::string systemText(DWORD error) {
  wchar_t* text = nullptr;
  const DWORD n =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string out = n ? wideToUtf8({text, n}) : "error " + std::to_string(error);
  if (text) LocalFree(text);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' ' || out.back() == '.'))
    out.pop_back();
  return out;
}

std::string reason(DWORD error, const std::wstring& name) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return "no existe la carpeta en la que iría";
    case ERROR_ACCESS_DENIED: {
      // Windows refuses a folder opened as a file as it refuses a file the
      // user may not write.
      const DWORD attributes = GetFileAttributesW(name.c_str());
      if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return "es una carpeta";
      return "no hay permiso para escribirlo";
    }
    case ERROR_SHARING_VIOLATION:
      return "otro programa lo tiene abierto y no lo comparte";
    case ERROR_WRITE_PROTECT:
      return "el disco es de solo lectura";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return "no queda espacio en el disco";
    default:
      return systemText(error);
  }
}

class WinJournal : public Journal {
 public:
  WinJournal(HANDLE h, std::string path, std::wstring name) : h_(h), path_(std::move(path)), name_(std::move(name)) {}
  ~WinJournal() override { CloseHandle(h_); }
  WinJournal(const WinJournal&) = delete;
  WinJournal& operator=(const WinJournal&) = delete;

  void append(const std::string& text) override {
    // One WriteFile on a handle with FILE_APPEND_DATA alone: the system puts
    // it whole at the end of the file, whatever another run appends at the
    // same moment.
    DWORD written = 0;
    if (!WriteFile(h_, text.data(), static_cast<DWORD>(text.size()), &written, nullptr)) {
      const DWORD e = GetLastError();
      throw JournalError("no se pudo escribir en el registro " + path_ + ": " + reason(e, name_));
    }
    if (written != text.size())
      throw JournalError("no se pudo escribir en el registro " + path_ + ": se escribió solo una parte de la línea");
  }

 private:
  HANDLE h_;
  std::string path_;
  std::wstring name_;
};

}  // namespace

std::unique_ptr<Journal> openJournal(const std::string& path) {
  // The command line comes in UTF-8; a narrow name would be read in the ANSI
  // code page. Other runs, and whoever reads the journal meanwhile, share it.
  std::wstring name = utf8ToWide(path);
  const HANDLE h = CreateFileW(name.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD e = GetLastError();
    throw JournalError("no se puede escribir el registro " + path + ": " + reason(e, name));
  }
  return std::make_unique<WinJournal>(h, path, std::move(name));
}

std::string machineName() {
  wchar_t name[MAX_COMPUTERNAME_LENGTH + 1];
  DWORD n = MAX_COMPUTERNAME_LENGTH + 1;
  if (!GetComputerNameW(name, &n) || n == 0) return "?";
  return wideToUtf8({name, n});
}

std::string userName() {
  wchar_t name[257];
  DWORD n = 257;  // counts the terminating null on success
  if (!GetUserNameW(name, &n) || n <= 1) return "?";
  return wideToUtf8({name, n - 1});
}

}  // namespace tornavel::cli
