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

std::string utf8(const wchar_t* texto, int n) { return wideToUtf8({texto, static_cast<std::size_t>(n)}); }

// Straight into the buffer that wipes itself.
void utf8(const wchar_t* texto, int n, Secret& out) {
  const int bytes = n > 0 ? WideCharToMultiByte(CP_UTF8, 0, texto, n, nullptr, 0, nullptr, nullptr) : 0;
  if (static_cast<std::size_t>(bytes) > out.capacity() - out.size()) throw contrasenaDemasiadoLarga();
  out.appendWith([&](char* at, std::size_t room) {
    return static_cast<std::size_t>(
        bytes > 0 ? WideCharToMultiByte(CP_UTF8, 0, texto, n, at, static_cast<int>(room), nullptr, nullptr) : 0);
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

bool sidBienConocido(WELL_KNOWN_SID_TYPE tipo, SidBuffer& sid) {
  DWORD size = sizeof sid.bytes;
  return CreateWellKnownSid(tipo, nullptr, sid.bytes, &size) != FALSE;
}

// The user this process runs as.
bool usuarioActual(SidBuffer& sid) {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  BYTE buf[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
  DWORD size = 0;
  const bool ok = GetTokenInformation(token, TokenUser, buf, sizeof buf, &size) &&
                  CopySid(sizeof sid.bytes, sid.bytes, reinterpret_cast<TOKEN_USER*>(buf)->User.Sid);
  CloseHandle(token);
  return ok;
}

std::string nombreDe(PSID sid) {
  wchar_t nombre[256], dominio[256];
  DWORD n = 256, d = 256;
  SID_NAME_USE uso;
  if (LookupAccountSidW(nullptr, sid, nombre, &n, dominio, &d, &uso))
    return d > 0 ? utf8(dominio, static_cast<int>(d)) + "\\" + utf8(nombre, static_cast<int>(n))
                 : utf8(nombre, static_cast<int>(n));
  LPWSTR texto = nullptr;
  if (!ConvertSidToStringSidW(sid, &texto)) return "?";
  std::string out = utf8(texto, static_cast<int>(wcslen(texto)));
  LocalFree(texto);
  return out;
}

// Why the open file is not the owner's alone, worded to follow its name, or
// nothing when it is. Read
// from the handle, not by name: the file whose list is read is the file that
// is read. Only the owner, this user, SYSTEM and the Administrators may read
// it, change it or change who may: any other principal, not only Everyone or
// Users, is one more reader of the password.
std::optional<std::string> loLeenOtros(HANDLE archivo) {
  PSID dueno = nullptr;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR sd = nullptr;
  if (GetSecurityInfo(archivo, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &dueno,
                      nullptr, &dacl, nullptr, &sd) != ERROR_SUCCESS)
    return std::string("no se pueden leer sus permisos");
  struct Libera {
    PSECURITY_DESCRIPTOR sd;
    ~Libera() { LocalFree(sd); }
  } libera{sd};
  SidBuffer yo, sistema, administradores;
  if (!usuarioActual(yo) || !sidBienConocido(WinLocalSystemSid, sistema) ||
      !sidBienConocido(WinBuiltinAdministratorsSid, administradores))
    return std::string("no se pueden leer sus permisos");
  const auto deConfianza = [&](PSID sid) {
    return EqualSid(sid, yo.bytes) || EqualSid(sid, sistema.bytes) || EqualSid(sid, administradores.bytes);
  };
  if (dueno && !deConfianza(dueno))
    return "es de " + nombreDe(dueno) + ": debe ser suyo o de los administradores";
  if (dacl == nullptr) return std::string("no tiene lista de acceso: todos pueden leerlo; déjelo solo para su dueño");
  constexpr ACCESS_MASK kLeerOCambiar = FILE_READ_DATA | FILE_WRITE_DATA | FILE_APPEND_DATA | WRITE_DAC |
                                        WRITE_OWNER | GENERIC_READ | GENERIC_WRITE | GENERIC_ALL |
                                        MAXIMUM_ALLOWED;
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    void* ace = nullptr;
    if (!GetAce(dacl, i, &ace)) return std::string("no se pueden leer sus permisos");
    const auto* cabecera = static_cast<ACE_HEADER*>(ace);
    // Entries only for what is created inside do not apply to a file.
    if (cabecera->AceFlags & INHERIT_ONLY_ACE) continue;
    if (cabecera->AceType != ACCESS_ALLOWED_ACE_TYPE && cabecera->AceType != ACCESS_ALLOWED_CALLBACK_ACE_TYPE)
      continue;
    // The callback entry begins as the plain one does.
    const auto* permitido = static_cast<ACCESS_ALLOWED_ACE*>(ace);
    if (!(permitido->Mask & kLeerOCambiar)) continue;
    PSID sid = const_cast<DWORD*>(&permitido->SidStart);
    if (deConfianza(sid) || (dueno && EqualSid(sid, dueno))) continue;
    return "pueden leerlo o cambiarlo otros (" + nombreDe(sid) + "); déjelo solo para su dueño";
  }
  return std::nullopt;
}

}  // namespace

std::optional<Secret> preguntaEnTerminal(const std::string& pregunta) {
  Handle in{CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                        OPEN_EXISTING, 0, nullptr)};
  Handle out{CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr)};
  DWORD antes = 0;
  if (in.h == INVALID_HANDLE_VALUE || out.h == INVALID_HANDLE_VALUE || !GetConsoleMode(in.h, &antes))
    return std::nullopt;
  SetConsoleMode(in.h, (antes & ~static_cast<DWORD>(ENABLE_ECHO_INPUT)) | ENABLE_LINE_INPUT);
  const std::wstring q = utf8ToWide(pregunta);
  DWORD escritos = 0;
  WriteConsoleW(out.h, q.data(), static_cast<DWORD>(q.size()), &escritos, nullptr);
  wchar_t buf[256] = {};
  DWORD leidos = 0;
  const BOOL ok = ReadConsoleW(in.h, buf, 255, &leidos, nullptr);
  SetConsoleMode(in.h, antes);
  WriteConsoleW(out.h, L"\r\n", 2, &escritos, nullptr);
  int n = ok ? static_cast<int>(leidos) : 0;
  while (n > 0 && (buf[n - 1] == L'\n' || buf[n - 1] == L'\r')) --n;
  Secret linea(kLargoDeContrasena);
  try {
    utf8(buf, n, linea);
  } catch (...) {
    SecureZeroMemory(buf, sizeof buf);
    throw;
  }
  SecureZeroMemory(buf, sizeof buf);
  return linea;
}

Secret leeArchivoDeContrasena(const std::string& archivo) {
  const std::wstring nombre = utf8ToWide(archivo);  // the command line comes in UTF-8
  Handle f{CreateFileW(nombre.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr)};
  if (f.h == INVALID_HANDLE_VALUE)
    throw ErrorDeContrasena("no se puede leer el archivo de contraseña " + archivo + ": " +
                            (GetLastError() == ERROR_FILE_NOT_FOUND ? "no existe" : "no hay permiso para leerlo"));
  if (GetFileType(f.h) != FILE_TYPE_DISK)
    throw ErrorDeContrasena("el archivo de contraseña " + archivo + " no es un archivo normal");
  if (const std::optional<std::string> porque = loLeenOtros(f.h))
    throw ErrorDeContrasena("el archivo de contraseña " + archivo + " " + *porque);
  // Straight into the buffer that wipes itself, one byte at a time up to the
  // end of the first line: what follows it is never read.
  Secret linea(kLargoDeContrasena);
  char c;
  DWORD n = 0;
  while (ReadFile(f.h, &c, 1, &n, nullptr) && n == 1 && c != '\n') {
    if (linea.size() == linea.capacity()) throw contrasenaDemasiadoLarga();
    linea.push_back(c);
  }
  if (!linea.empty() && linea.view().back() == '\r') linea.truncate(linea.size() - 1);
  return linea;
}

}  // namespace tornavel::cli
