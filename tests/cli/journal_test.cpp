// The run journal: the one line a run leaves, and the file it is appended to.

#include "cli/journal.h"

#include "cli/cli.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/options.h"
#include "support/tempdir.h"

namespace tornavel::cli {
namespace {

// Checks the text of a journal line, the request that option parsing gathers for it, the local
// time stamp, and the appending to disk. Each text case takes a fresh line from base(), changes it
// and compares the whole of journalText's result, so a change never carries over to the next case.
// base() leaves the count, the reason and the status at their defaults, and cases that end well
// rely on that status printing as 0. The request cases go through parseOptions, and the last ones
// work on real files in a temporary folder.
JournalLine base() {
  JournalLine l;
  l.time = "2026-12-14T21:05:54+01:00";
  l.machine = "CAJA1";
  l.user = "sondel";
  l.request = {"enviar", "--desde", "2026-12-01", "--hasta", "2026-12-10"};
  return l;
}

// The first three fields exactly as base() fills them, so the two must be changed together. The
// case that puts breaks in the machine and the user spells its own beginning instead.
const std::string kHead = "2026-12-14T21:05:54+01:00\tequipo=CAJA1\tusuario=sondel\t";

TEST(JournalText, OneLineOfTabSeparatedFields) {
  struct Case {
    const char* what;
    std::function<void(JournalLine&)> change;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"committed",
       [](JournalLine& l) {
         // A count that is set prints as a number; cases that leave it unset expect
         // "documentos=-".
         l.count = 4;
         l.result = JournalResult::kCommitted;
       },
       kHead + "orden=enviar --desde 2026-12-01 --hasta 2026-12-10\tdocumentos=4\tresultado=confirmado\testado=0\n"},
      {"simulated, with every filter",
       [](JournalLine& l) {
         // The words are appended to base()'s request and print in the order they stand. "-1" has
         // no space, so it gets no quotes.
         l.request.insert(l.request.end(), {"--concepto", "10", "--almacen", "-1", "--simular"});
         l.count = 1;
         l.result = JournalResult::kSimulated;
       },
       kHead + "orden=enviar --desde 2026-12-01 --hasta 2026-12-10 --concepto 10 --almacen -1 --simular\tdocumentos=1\t"
               "resultado=simulado\testado=0\n"},
      {"counted",
       [](JournalLine& l) {
         l.request = {"pendientes"};
         // Zero is a count like another: it prints "documentos=0", which must stay distinct from
         // the "-" of a run that counted nothing.
         l.count = 0;
         l.result = JournalResult::kCounted;
       },
       kHead + "orden=pendientes\tdocumentos=0\tresultado=contado\testado=0\n"},
      // The window's texts break their lines with CR: only the first is kept.
      {"rolled back, the error's first line",
       [](JournalLine& l) {
         l.result = JournalResult::kRolledBack;
         // The text ends at the first CR, which here has no LF after it; cutting only at LF or
         // CRLF would let the second sentence through.
         l.reason = "Invalid insert or update value(s)\rattempt to store duplicate value\r\nin index X";
         l.status = kFailed;
       },
       kHead + "orden=enviar --desde 2026-12-01 --hasta 2026-12-10\tdocumentos=-\t"
               "resultado=deshecho: Invalid insert or update value(s)\testado=5\n"},
      {"refused at the login",
       [](JournalLine& l) {
         l.request = {"no-enviar", "--contrasena-archivo", "/home/sondel/clave"};
         l.result = JournalResult::kRefusedLogin;
         l.reason = "El nombre de usuario o la contraseña no son válidos";
         l.status = kLogin;
       },
       kHead + "orden=no-enviar --contrasena-archivo /home/sondel/clave\tdocumentos=-\t"
               "resultado=rechazado (conexión): El nombre de usuario o la contraseña no son válidos\testado=4\n"},
      {"refused by the settings",
       [](JournalLine& l) {
         l.result = JournalResult::kRefusedSettings;
         // Two CRs in a row leave an empty line in the middle; the text still ends before the
         // first of them.
         l.reason = "Debe configurar una conexión a Microsip en Sondel\r\rConexión: X";
         l.status = kSettings;
       },
       kHead + "orden=enviar --desde 2026-12-01 --hasta 2026-12-10\tdocumentos=-\t"
               "resultado=rechazado (configuración): Debe configurar una conexión a Microsip en Sondel\testado=3\n"},
      {"refused usage, no command read",
       [](JournalLine& l) {
         // With no words the field keeps its name and an empty value, "orden=", so the line still
         // has its seven fields.
         l.request = {};
         l.result = JournalResult::kRefusedUsage;
         l.reason = "falta la orden: enviar, no-enviar o pendientes";
         l.status = kUsage;
       },
       kHead + "orden=\tdocumentos=-\tresultado=rechazado (uso): falta la orden: enviar, no-enviar o pendientes\t"
               "estado=2\n"},
      {"unexpected",
       [](JournalLine& l) {
         l.result = JournalResult::kUnexpected;
         l.reason = "std::bad_alloc";
         l.status = kUnexpected;
       },
       kHead + "orden=enviar --desde 2026-12-01 --hasta 2026-12-10\tdocumentos=-\tresultado=error: std::bad_alloc\t"
               "estado=1\n"},
      // A word with a space is one word; a quote inside it is told apart.
      {"words that need quotes",
       [](JournalLine& l) {
         // Quotes go round a word with a space, and a quote inside it gets a backslash, while the
         // path's own backslashes stay single: Sondel "2" ends as Sondel \"2\". The empty last
         // word prints as "", since otherwise the option before it would seem to have no value.
         l.request = {"pendientes", "--carpeta", "C:\\Mis datos\\Sondel \"2\"", "--contrasena-archivo", ""};
         l.count = 2;
         l.result = JournalResult::kCounted;
       },
       kHead + "orden=pendientes --carpeta \"C:\\Mis datos\\Sondel \\\"2\\\"\" --contrasena-archivo \"\"\t"
               "documentos=2\tresultado=contado\testado=0\n"},
      // Whatever a field holds, the run stays one line of seven fields.
      {"tabs and line breaks inside fields",
       [](JournalLine& l) {
         l.machine = "CAJA\t1";
         l.user = "son\ndel";
         // Each break character becomes one space, so CRLF gives two: "/c\r\nd" prints as "/c  d".
         // The words then hold spaces and must be quoted, although they had none when given.
         l.request = {"pendientes", "--carpeta", "/srv/a\nb", "--contrasena-archivo", "/c\r\nd"};
         l.result = JournalResult::kRefusedSettings;
         // A tab in the reason turns into a space and the text goes on after it, unlike a line
         // break, which ends the reason.
         l.reason = "no se puede trabajar en la carpeta /srv/a\tb";
         l.status = kSettings;
       },
       "2026-12-14T21:05:54+01:00\tequipo=CAJA 1\tusuario=son del\t"
       "orden=pendientes --carpeta \"/srv/a b\" --contrasena-archivo \"/c  d\"\tdocumentos=-\t"
       "resultado=rechazado (configuración): no se puede trabajar en la carpeta /srv/a b\testado=3\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    JournalLine l = base();
    c.change(l);
    EXPECT_EQ(journalText(l), c.text);
  }
}

// The request comes from the options as read, and none of them is a secret:
// the password file is named, the journal's own file is not.
TEST(JournalRequest, IsTheOptionsAsRead) {
  // The arguments are given out of order on purpose. The request expected below has the command
  // first and then the options in a fixed order, whatever order they were typed in. "--almacen=02"
  // comes out as two words and keeps its leading zero, because the text is recorded and not the
  // number.
  const Options o = parseOptions({"--registro", "/var/log/tornavel.log", "enviar", "--simular", "--almacen=02",
                                  "--contrasena-archivo", "/home/sondel/clave", "--desde", "2026-12-01", "--hasta",
                                  "2026-12-10", "--carpeta", "/srv/sondel"});
  EXPECT_EQ(o.journal, "/var/log/tornavel.log");
  EXPECT_EQ(o.request, (std::vector<std::string>{"enviar", "--desde", "2026-12-01", "--hasta", "2026-12-10",
                                                 "--almacen", "02", "--simular", "--carpeta", "/srv/sondel",
                                                 "--contrasena-archivo", "/home/sondel/clave"}));
}

// What a refused command line still tells the journal: the journal once its
// option was read, and the request as far as it went.
TEST(JournalRequest, ARefusedCommandLineKeepsWhatWasRead) {
  struct Case {
    std::vector<std::string> args;
    // Empty when the journal's option was not read, or had no usable value, before the refusal.
    std::optional<std::string> journal;
    std::vector<std::string> request;
  };
  // A value that is refused still shows in the request, as "2026-12-32" does, and so does an
  // unknown command such as "borrar". An unknown option is left out together with what follows it:
  // "--contrasena x" leaves just "no-enviar".
  const std::vector<Case> cases = {
      {{"enviar", "--registro", "r.log", "--desde", "2026-12-01", "--hasta", "2026-12-32"},
       "r.log",
       {"enviar", "--desde", "2026-12-01", "--hasta", "2026-12-32"}},
      {{"--registro=r.log", "borrar"}, "r.log", {"borrar"}},
      {{"--registro", "r.log"}, "r.log", {}},
      {{"no-enviar", "--registro", "r.log", "--contrasena", "x"}, "r.log", {"no-enviar"}},
      // Read after the fault: the arguments are not trusted that far.
      {{"no-enviar", "--contrasena", "x", "--registro", "r.log"}, std::nullopt, {"no-enviar"}},
      {{"pendientes", "--registro="}, std::nullopt, {"pendientes"}},
      {{"pendientes", "--registro"}, std::nullopt, {"pendientes"}},
  };
  for (const Case& c : cases) {
    std::string all;
    for (const std::string& a : c.args) all += a + " ";
    SCOPED_TRACE(all);
    Options o;
    // This form fills an Options owned by the caller, which can still be read after the throw; a
    // returned value would be lost with it.
    EXPECT_THROW(parseOptions(c.args, o), UsageError);
    EXPECT_EQ(o.journal, c.journal);
    EXPECT_EQ(o.request, c.request);
  }
}

TEST(LocalTimestamp, IsoWithTheOffsetOfTheZoneAtThatMoment) {
#ifdef _WIN32
  GTEST_SKIP() << "TZ's rules are POSIX's; Windows takes the zone from its settings";
#else
  using namespace std::chrono;
  // 2026-12-14 20:05:54 and 2026-07-01 10:00:00 UTC.
  const system_clock::time_point winter = sys_days{year{2026} / 12 / 14} + hours{20} + minutes{5} + seconds{54};
  const system_clock::time_point summer = sys_days{year{2026} / 7 / 1} + hours{10};
  struct Case {
    const char* tz;
    system_clock::time_point at;
    std::string text;
  };
  // POSIX writes the offset with the sign turned round: "CET-1" is one hour ahead of UTC and
  // "CST6" six behind. The same CET rule is used for both moments, so the offset has to come from
  // the moment given: +01:00 in December, +02:00 in July. In the last case 20:05:54 plus 5:45
  // passes midnight and gives 01:50:54 on the 15th.
  const std::vector<Case> cases = {
      {"UTC0", winter, "2026-12-14T20:05:54+00:00"},
      {"CET-1CEST,M3.5.0,M10.5.0/3", winter, "2026-12-14T21:05:54+01:00"},
      {"CET-1CEST,M3.5.0,M10.5.0/3", summer, "2026-07-01T12:00:00+02:00"},
      {"CST6", winter, "2026-12-14T14:05:54-06:00"},
      // Behind by a part of an hour, and across midnight into the day before.
      {"<-0330>3:30", sys_days{year{2026} / 1 / 1} + hours{1}, "2025-12-31T21:30:00-03:30"},
      {"<+0545>-5:45", winter, "2026-12-15T01:50:54+05:45"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tz);
    // It needs a name: an unnamed temporary would be destroyed before the call below.
    test::ScopedEnv tz("TZ", c.tz);
    EXPECT_EQ(localTimestamp(c.at), c.text);
  }
#endif
}

// Reads in binary, so that line ends are compared byte for byte. A file that cannot be opened
// reads as an empty string.
std::string contents(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Two runs hold the journal open at once and write in turn: each line goes
// to the end of the file as it is when written, not where the file ended
// when that run opened it.
TEST(OpenJournal, RunsOpenAtOnceEachAppendAtTheEnd) {
  test::TempDir dir;
  // The line already there shows that opening must neither empty the file nor write over its
  // start.
  const std::filesystem::path file = dir.write("registro.log", "una línea de antes\n");
  const std::unique_ptr<Journal> first = openJournal(file.string());
  const std::unique_ptr<Journal> second = openJournal(file.string());
  first->append("primera\n");
  second->append("segunda\n");
  // This write is the one that tells the two behaviours apart. The three words have the same
  // length, so a run that kept its own position would put "tercera" exactly over "segunda".
  first->append("tercera\n");
  // Read while both journals are still open: a line must have reached the file when append
  // returns, not when the journal is closed.
  EXPECT_EQ(contents(file), "una línea de antes\nprimera\nsegunda\ntercera\n");
}

TEST(OpenJournal, AFileThatCannotBeMadeIsRefusedWithItsNameAndWhy) {
  test::TempDir dir;
  // The folder "no-existe" is never created, so it is the parent that is missing and not just the
  // file.
  const std::string missing = (dir.path() / "no-existe" / "registro.log").string();
  const std::string folder = dir.path().string();
  const std::vector<std::pair<std::string, std::string>> cases = {
      {missing, "no se puede escribir el registro " + missing + ": no existe la carpeta en la que iría"},
      {folder, "no se puede escribir el registro " + folder + ": es una carpeta"},
  };
  for (const auto& [path, message] : cases) {
    try {
      openJournal(path);
      // Reached only if nothing was thrown. It records the failure and lets the loop go on to the
      // next path.
      ADD_FAILURE() << "opened " << path;
    } catch (const JournalError& e) {
      EXPECT_EQ(std::string(e.what()), message);
    }
  }
  // The refusal must not leave a file behind.
  EXPECT_FALSE(std::filesystem::exists(missing));
}

}  // namespace
}  // namespace tornavel::cli
