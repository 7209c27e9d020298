#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <cwchar>
#include <optional>

#include "cli/password.h"
#include "cli/password_platform.h"
#include "text/codepage.h"

namespace tornavel::cli {
namespace {

std::string utf8(const wchar_t* text, int n) { return wideToUtf8({text, static_cast<std::size_t>(n)}); }

// Straight into the buffer that wipes itself.
void utf8(const wchar_t* text, int n, Secret& out) {
  const int bytes = n > 0 ? WideCharToMultiByte(CP_UTF8, 0, text, n, nullptr, 0, nullptr, nullptr) : 0;
  if (static_cast<std::size_t>(bytes) > out.capacity() - out.size()) throw passwordTooLong();
  out.appendWith([&](char* at, std::size_t room) {
    return static_cast<std::size_t>(
        bytes > 0 ? WideCharToMultiByte(CP_UTF8, 0, text, n, at, static_cast<int>(room), nullptr, nullptr) : 0);
  });
}

struct Handle {
  HANDLE h;
  ~Handle() {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
};

struct SidBuffer {
  BYTE bytes[SECURITY_MAX_SID_SIZE];
};

bool wellKnownSid(WELL_KNOWN_SID_TYPE type, SidBuffer& sid) {
  DWORD size = sizeof sid.bytes;
  return CreateWellKnownSid(type, nullptr, sid.bytes, &size) != FALSE;
}

// The user this process runs as.
bool currentUser(SidBuffer& sid) {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  BYTE buf[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
  DWORD size = 0;
  const bool ok = GetTokenInformation(token, TokenUser, buf, sizeof buf, &size) &&
                  CopySid(sizeof sid.bytes, sid.bytes, reinterpret_cast<TOKEN_USER*>(buf)->User.Sid);
  CloseHandle(token);
  return ok;
}

std::string nameOf(PSID sid) {
  wchar_t name[256], domain[256];
  DWORD n = 256, d = 256;
  SID_NAME_USE usage;
  if (LookupAccountSidW(nullptr, sid, name, &n, domain, &d, &usage))
    return d > 0 ? utf8(domain, static_cast<int>(d)) + "\\" + utf8(name, static_cast<int>(n))
                 : utf8(name, static_cast<int>(n));
  LPWSTR text = nullptr;
  if (!ConvertSidToStringSidW(sid, &text)) return "?";
  std::string out = utf8(text, static_cast<int>(wcslen(text)));
  LocalFree(text);
  return out;
}

// Why the open file is not the owner's alone, worded to follow its name, or
// nothing when it is. Read
// from the handle, not by name: the file whose list is read is the file that
// is read. Only the owner, this user, SYSTEM and the Administrators may read
// it, change it or change who may: any other principal, not only Everyone or
// Users, is one more reader of the password.
std::optional<std::string> othersCanRead(HANDLE file) {
  PSID owner = nullptr;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR sd = nullptr;
  if (GetSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner, nullptr,
                      &dacl, nullptr, &sd) != ERROR_SUCCESS)
    return std::string("no se pueden leer sus permisos");
  struct Freer {
    PSECURITY_DESCRIPTOR sd;
    ~Freer() { LocalFree(sd); }
  } freer{sd};
  SidBuffer me, systemSid, administrators;
  if (!currentUser(me) || !wellKnownSid(WinLocalSystemSid, systemSid) ||
      !wellKnownSid(WinBuiltinAdministratorsSid, administrators))
    return std::string("no se pueden leer sus permisos");
  const auto trusted = [&](PSID sid) {
    return EqualSid(sid, me.bytes) || EqualSid(sid, systemSid.bytes) || EqualSid(sid, administrators.bytes);
  };
  if (owner && !trusted(owner)) return "es de " + nameOf(owner) + ": debe ser suyo o de los administradores";
  if (dacl == nullptr) return std::string("no tiene lista de acceso: todos pueden leerlo; déjelo solo para su dueño");
  constexpr ACCESS_MASK kReadOrChange = FILE_READ_DATA | FILE_WRITE_DATA | FILE_APPEND_DATA | WRITE_DAC | WRITE_OWNER |
                                        GENERIC_READ | GENERIC_WRITE | GENERIC_ALL | MAXIMUM_ALLOWED;
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    void* ace = nullptr;
    if (!GetAce(dacl, i, &ace)) return std::string("no se pueden leer sus permisos");
    const auto* header = static_cast<ACE_HEADER*>(ace);
    // Entries only for what is created inside do not apply to a file.
    if (header->AceFlags & INHERIT_ONLY_ACE) continue;
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE && header->AceType != ACCESS_ALLOWED_CALLBACK_ACE_TYPE) continue;
    // The callback entry begins as the plain one does.
    const auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
    if (!(allowed->Mask & kReadOrChange)) continue;
    PSID sid = const_cast<DWORD*>(&allowed->SidStart);
    if (trusted(sid) || (owner && EqualSid(sid, owner))) continue;
    return "pueden leerlo o cambiarlo otros (" + nameOf(sid) + "); déjelo solo para su dueño";
  }
  return std::nullopt;
}

// The console's input mode while the prompt reads without echo, put back
// should the run be ended meanwhile (Ctrl+C, Ctrl+Break, the console closed):
// the mode belongs to the console, not to the process, and the shell that
// reads from it next would echo nothing.
HANDLE promptInput = INVALID_HANDLE_VALUE;
DWORD promptMode = 0;

BOOL WINAPI restorePromptMode(DWORD) {
  SetConsoleMode(promptInput, promptMode);
  return FALSE;  // and the run ends as it would have
}

}  // namespace

std::optional<Secret> askAtTerminal(const std::string& prompt) {
  Handle in{CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                        OPEN_EXISTING, 0, nullptr)};
  Handle out{CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr)};
  DWORD before = 0;
  if (in.h == INVALID_HANDLE_VALUE || out.h == INVALID_HANDLE_VALUE || !GetConsoleMode(in.h, &before))
    return std::nullopt;
  promptInput = in.h;
  promptMode = before;
  SetConsoleCtrlHandler(restorePromptMode, TRUE);
  SetConsoleMode(in.h, (before & ~static_cast<DWORD>(ENABLE_ECHO_INPUT)) | ENABLE_LINE_INPUT);
  const std::wstring q = utf8ToWide(prompt);
  DWORD written = 0;
  WriteConsoleW(out.h, q.data(), static_cast<DWORD>(q.size()), &written, nullptr);
  wchar_t buf[256] = {};
  DWORD readCount = 0;
  const BOOL ok = ReadConsoleW(in.h, buf, 255, &readCount, nullptr);
  SetConsoleMode(in.h, before);
  SetConsoleCtrlHandler(restorePromptMode, FALSE);
  WriteConsoleW(out.h, L"\r\n", 2, &written, nullptr);
  int n = ok ? static_cast<int>(readCount) : 0;
  while (n > 0 && (buf[n - 1] == L'\n' || buf[n - 1] == L'\r')) --n;
  Secret line(kMaxPasswordBytes);
  try {
    utf8(buf, n, line);
  } catch (...) {
    SecureZeroMemory(buf, sizeof buf);
    throw;
  }
  SecureZeroMemory(buf, sizeof buf);
  return line;
}

Secret readPasswordFile(const std::string& file) {
  const std::wstring name = utf8ToWide(file);  // the command line comes in UTF-8
  Handle f{
      CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)};
  if (f.h == INVALID_HANDLE_VALUE)
    throw PasswordError("no se puede leer el archivo de contraseña " + file + ": " +
                        (GetLastError() == ERROR_FILE_NOT_FOUND ? "no existe" : "no hay permiso para leerlo"));
  if (GetFileType(f.h) != FILE_TYPE_DISK)
    throw PasswordError("el archivo de contraseña " + file + " no es un archivo normal");
  if (const std::optional<std::string> why = othersCanRead(f.h))
    throw PasswordError("el archivo de contraseña " + file + " " + *why);
  // Straight into the buffer that wipes itself, one byte at a time up to the
  // end of the first line: what follows it is never read.
  Secret line(kMaxPasswordBytes);
  char c;
  DWORD n = 0;
  while (ReadFile(f.h, &c, 1, &n, nullptr) && n == 1 && c != '\n') {
    if (line.size() == line.capacity()) throw passwordTooLong();
    line.push_back(c);
  }
  if (!line.empty() && line.view().back() == '\r') line.truncate(line.size() - 1);
  return line;
}

}  // namespace tornavel::cli
