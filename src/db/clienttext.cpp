/*
 * Converts text on its way to and from the client library. Going out, toClientEncoding puts names
 * and login values in the client's encoding, and off Windows turns a character the locale lacks
 * into an error that says which value held it. Coming back, composeError reads a status vector
 * twice: statusCodes collects its codes and arguments as data, then the library's own interpreter
 * yields the readable lines.
 */
#include "db/clienttext.h"

#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "text/codepage.h"
#include "text/secret.h"

namespace tornavel::db {
namespace {

void upperFirst(std::string& s) {
  // Only ASCII letters change, so a first character of several UTF-8 bytes is left whole.
  if (!s.empty() && s[0] >= 'a' && s[0] <= 'z') s[0] = static_cast<char>(s[0] - 'a' + 'A');
}

// The client's texts quote what it was given: a file name in the encoding of
// the connection string (below), or the database's own text in the ANSI code
// page, which is seldom valid UTF-8.
std::string clientText(std::string_view bytes) {
#ifdef _WIN32
  return ansiToUtf8(bytes);
#else
  return utf8OrAnsiToUtf8(bytes);
#endif
}

// The vector's codes with their arguments. Warnings, and anything past the
// array, are not read.
std::vector<StatusCode> statusCodes(const ISC_STATUS* status) {
  std::vector<StatusCode> codes;
  // Entries are a kind and a value, two slots each, so the bound keeps status[i + 1] inside the
  // array. Arguments belong to the last code read, and those before any code are dropped.
  for (int i = 0; i + 1 < ISC_STATUS_LENGTH && status[i] != isc_arg_end;) {
    const ISC_STATUS kind = status[i];
    if (kind == isc_arg_warning) break;
    if (kind == isc_arg_gds) {
      codes.push_back({static_cast<std::int32_t>(status[i + 1]), {}, std::nullopt});
    } else if (!codes.empty() && (kind == isc_arg_string || kind == isc_arg_interpreted)) {
      const char* text = reinterpret_cast<const char*>(status[i + 1]);
      if (text) codes.back().texts.push_back(clientText(text));
    } else if (!codes.empty() && kind == isc_arg_cstring && i + 2 < ISC_STATUS_LENGTH) {
      const char* text = reinterpret_cast<const char*>(status[i + 2]);
      if (text)
        codes.back().texts.push_back(clientText(std::string_view(text, static_cast<std::size_t>(status[i + 1]))));
      // A counted string takes three slots: with its kind at 4, the length is at 5, the pointer at
      // 6 and the next kind at 7.
      ++i;
    } else if (!codes.empty() && (kind == isc_arg_unix || kind == isc_arg_win32)) {
      // Only the first system error of a code is kept.
      if (!codes.back().systemError) codes.back().systemError = static_cast<int>(status[i + 1]);
    }
    i += 2;
  }
  return codes;
}

}  // namespace

DatabaseError composeError(const ClientApi& api, const std::string& path, const ISC_STATUS* status) {
  std::vector<StatusCode> codes = statusCodes(status);
  std::string msg = byOwner(path, ":\r\n");
  const ISC_LONG sqlcode = api.sqlcode(status);
  char buf[1024] = {};
  api.sql_interprete(static_cast<short>(sqlcode), buf, static_cast<short>(sizeof buf));
  std::string sqlText = clientText(buf);
  // This removes a backslash followed by the letter n, two characters in the text, not a real line
  // break.
  for (std::size_t at; (at = sqlText.find("\\n")) != std::string::npos;) sqlText.erase(at, 2);
  upperFirst(sqlText);
  msg += sqlText;
  if (sqlText.empty() || sqlText.back() != '.') msg += ".\r\n";

  // The interpreter moves this pointer on with each message and returns zero at the end. A
  // separate pointer leaves status at the start, for status[1] below.
  const ISC_STATUS* vector = status;
  for (;;) {
    std::memset(buf, 0, sizeof buf);
    ISC_LONG n;
    if (api.fb_interpret) {
      n = api.fb_interpret(buf, sizeof buf, &vector);
    } else {
      ISC_STATUS* v = const_cast<ISC_STATUS*>(vector);
      n = api.isc_interprete(buf, &v);
      vector = v;
    }
    if (n <= 0) break;
    std::string line = clientText(std::string_view(buf, std::strlen(buf)));
    upperFirst(line);
    if (line.empty() || line.back() != '.') line += '.';
    msg += line + "\r\n";
  }
  return DatabaseError(msg, static_cast<std::int32_t>(status[1]), static_cast<std::int32_t>(sqlcode), std::move(codes));
}

#ifndef _WIN32
namespace {

Error refused(const NotInLocale& e, std::string_view text, const std::string& parameter) {
  // An empty parameter stands for the database path, the one case where the text itself goes into
  // the message.
  if (parameter.empty()) return Error(e.explain("la ruta de la base de datos " + std::string(text), false));
  if (parameter == "password") return Error(e.explain("la contraseña", true));
  if (parameter == "user_name") return Error(e.explain("el nombre de usuario", false));
  return Error(e.explain("el parámetro de conexión " + parameter, false));
}

}  // namespace
#endif

std::string toClientEncoding(const std::string& text, [[maybe_unused]] const std::string& parameter) {
#ifdef _WIN32
  return utf8ToAnsi(text);
#else
  try {
    return utf8ToLocale(text);
  } catch (const NotInLocale& e) {
    throw refused(e, text, parameter);
  }
#endif
}

// Writing into the Secret directly avoids leaving a converted password in an ordinary string.
void toClientEncoding(std::string_view text, [[maybe_unused]] const std::string& parameter, Secret& out) {
#ifdef _WIN32
  utf8ToAnsi(text, out);
#else
  try {
    utf8ToLocale(text, out);
  } catch (const NotInLocale& e) {
    throw refused(e, text, parameter);
  }
#endif
}

}  // namespace tornavel::db
