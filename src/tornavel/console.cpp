// tornavel.com, the command line's console twin beside tornavel.exe. PATHEXT
// puts .COM before .EXE, so "tornavel enviar ..." typed in cmd, PowerShell or
// a batch file runs this one: a console program, which the shell waits for,
// whose output lands before the next prompt, whose status is %ERRORLEVEL%,
// and whose password prompt owns the console while it reads.

#include <windows.h>

#include <string>

#include "cli/cli.h"

namespace {

// "tornavel" alone has always opened the window: it still does, through the
// window program beside this one, started in the same folder (the window
// reads Sondel's settings from it) and left running.
int openWindow() {
  std::wstring self(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
    if (n == 0) return 1;
    if (n < self.size()) {
      self.resize(n);
      break;
    }
    self.resize(self.size() * 2);
  }
  std::wstring program = self.substr(0, self.find_last_of(L"\\/") + 1) + L"tornavel.exe";
  std::wstring commandLine = L"\"" + program + L"\"";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    const std::wstring why = L"tornavel: no se puede abrir la ventana (" + program + L")\r\n";
    DWORD written = 0;
    const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    if (!WriteConsoleW(err, why.data(), static_cast<DWORD>(why.size()), &written, nullptr)) {
      const std::string bytes(why.begin(), why.end());
      WriteFile(err, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    }
    return 1;
  }
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) return tornavel::cli::runCli(argc, argv);
  return openWindow();
}
