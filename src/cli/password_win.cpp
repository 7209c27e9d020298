#include <windows.h>
#include <aclapi.h>

#include "cli/password.h"
#include "cli/password_platform.h"
#include "db/wipe.h"

namespace tornavel::cli {
namespace {

std::wstring ancho(const std::string& texto, UINT codePage) {
  const int n = MultiByteToWideChar(codePage, 0, texto.data(), static_cast<int>(texto.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(codePage, 0, texto.data(), static_cast<int>(texto.size()), out.data(), n);
  return out;
}

std::string utf8(const wchar_t* texto, int n) {
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, texto, n, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, texto, n, out.data(), bytes, nullptr, nullptr);
  return out;
}

struct Handle {
  HANDLE h;
  ~Handle() {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
};

// Everyone, the authenticated users and the local users: a file that any of
// them may read is not the owner's alone.
bool loLeenOtros(const std::wstring& archivo) {
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR sd = nullptr;
  if (GetNamedSecurityInfoW(archivo.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                            nullptr, &sd) != ERROR_SUCCESS)
    return true;
  bool otros = dacl == nullptr;  // no list at all grants everything to everyone
  const WELL_KNOWN_SID_TYPE kOtros[] = {WinWorldSid, WinAuthenticatedUserSid, WinBuiltinUsersSid};
  for (DWORD i = 0; dacl && !otros && i < dacl->AceCount; ++i) {
    void* ace = nullptr;
    if (!GetAce(dacl, i, &ace) || static_cast<ACE_HEADER*>(ace)->AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
    const auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
    if (!(allowed->Mask & (FILE_READ_DATA | GENERIC_READ | GENERIC_ALL))) continue;
    for (WELL_KNOWN_SID_TYPE tipo : kOtros) {
      BYTE sid[SECURITY_MAX_SID_SIZE];
      DWORD size = sizeof sid;
      if (CreateWellKnownSid(tipo, nullptr, sid, &size) &&
          EqualSid(sid, const_cast<DWORD*>(&allowed->SidStart)))
        otros = true;
    }
  }
  LocalFree(sd);
  return otros;
}

}  // namespace

std::optional<std::string> preguntaEnTerminal(const std::string& pregunta) {
  Handle in{CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                        OPEN_EXISTING, 0, nullptr)};
  Handle out{CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr)};
  DWORD antes = 0;
  if (in.h == INVALID_HANDLE_VALUE || out.h == INVALID_HANDLE_VALUE || !GetConsoleMode(in.h, &antes))
    return std::nullopt;
  SetConsoleMode(in.h, (antes & ~static_cast<DWORD>(ENABLE_ECHO_INPUT)) | ENABLE_LINE_INPUT);
  const std::wstring q = ancho(pregunta, CP_UTF8);
  DWORD escritos = 0;
  WriteConsoleW(out.h, q.data(), static_cast<DWORD>(q.size()), &escritos, nullptr);
  wchar_t buf[256] = {};
  DWORD leidos = 0;
  const BOOL ok = ReadConsoleW(in.h, buf, 255, &leidos, nullptr);
  SetConsoleMode(in.h, antes);
  WriteConsoleW(out.h, L"\r\n", 2, &escritos, nullptr);
  int n = ok ? static_cast<int>(leidos) : 0;
  while (n > 0 && (buf[n - 1] == L'\n' || buf[n - 1] == L'\r')) --n;
  std::string linea = utf8(buf, n);
  SecureZeroMemory(buf, sizeof buf);
  return linea;
}

std::string leeArchivoDeContrasena(const std::string& archivo) {
  const std::wstring nombre = ancho(archivo, CP_ACP);  // as the command line gave it
  Handle f{CreateFileW(nombre.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr)};
  if (f.h == INVALID_HANDLE_VALUE)
    throw ErrorDeContrasena("no se puede leer el archivo de contraseña " + archivo + ": " +
                            (GetLastError() == ERROR_FILE_NOT_FOUND ? "no existe" : "no hay permiso para leerlo"));
  if (GetFileType(f.h) != FILE_TYPE_DISK)
    throw ErrorDeContrasena("el archivo de contraseña " + archivo + " no es un archivo normal");
  if (loLeenOtros(nombre))
    throw ErrorDeContrasena("el archivo de contraseña " + archivo +
                            " pueden leerlo otros usuarios; déjelo solo para su dueño");
  std::string contenido;
  char buf[256];
  DWORD n = 0;
  while (ReadFile(f.h, buf, sizeof buf, &n, nullptr) && n > 0) contenido.append(buf, n);
  SecureZeroMemory(buf, sizeof buf);
  std::string linea = contenido.substr(0, contenido.find('\n'));
  db::wipe(contenido);
  if (!linea.empty() && linea.back() == '\r') linea.pop_back();
  return linea;
}

}  // namespace tornavel::cli
