// How long the start-up reads take on files of a realistic size: a Sondel
// INI with many sections, a Wine system.reg of a few megabytes, and a
// catalogue with many connections.
#include <benchmark/benchmark.h>

#include <string>

#include "settings/catalogue.h"
#include "settings/ini.h"
#include "settings/winereg.h"

namespace {

// The section that gets looked up comes last, behind 200 sections of 20 keys, so a search from the
// top passes 4000 other entries first.
std::string bigIni() {
  std::string ini;
  for (int s = 0; s < 200; ++s) {
    ini += "[seccion" + std::to_string(s) + "]\r\n";
    for (int k = 0; k < 20; ++k) ini += "clave" + std::to_string(k) + " = valor " + std::to_string(k) + "\r\n";
  }
  return ini + "[sondel_cliente]\r\nconexion=EMPRESAS\r\nempresa=PRUEBA\r\n";
}

// Key numbers are not reduced, so paths stay distinct while i % 50 spreads them over 50 vendors:
// key 53 becomes Vendor3\Product\Key53, and 20000 keys give each vendor 400.
std::string bigRegistry(int keys) {
  std::string reg = "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n#arch=win64\n\n";
  for (int i = 0; i < keys; ++i) {
    reg += "[Software\\\\Vendor" + std::to_string(i % 50) + "\\\\Product\\\\Key" + std::to_string(i) + "] 1700000000\n";
    reg += "#time=1da0b2c3d4e5f60\n\"Name\"=\"Value " + std::to_string(i) + "\"\n\"Number\"=dword:0000000a\n";
    // The backslash at the line end continues the hex data, so each key has one 26-byte value
    // split over two lines.
    reg += "\"Bytes\"=hex:01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,16,17,18,\\\n  19,1a\n\n";
  }
  return reg +
         "[Software\\\\Wow6432Node\\\\Microsip\\\\Conexiones\\\\EMPRESAS] 1700000000\n"
         "\"Directorio de datos\"=\"C:\\\\Datos\\\\\"\n\n";
}

// Entries differ only in their number, which runs from 0 to entries - 1.
std::string bigCatalogue(int entries) {
  std::string xml = "<?xml version=\"1.0\"?>\n<ProgramData><LocalMachine><Software><Microsip><Conexiones>\n";
  for (int i = 0; i < entries; ++i)
    xml += "  <_CONEXION" + std::to_string(i) +
           "_><Nombre_del_servidor>srv:3050</Nombre_del_servidor>"
           "<Directorio_de_datos>C:\\Datos\\</Directorio_de_datos></_CONEXION" +
           std::to_string(i) + "_>\n";
  return xml + "</Conexiones></Microsip></Software></LocalMachine></ProgramData>\n";
}

// The text is built before the loop, so only the lookup is timed.
void BM_ProfileString(benchmark::State& state) {
  const std::string ini = bigIni();
  for (auto _ : state) benchmark::DoNotOptimize(tornavel::settings::profileString(ini, "sondel_cliente", "empresa"));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * ini.size()));
}
BENCHMARK(BM_ProfileString);

void BM_WineRegistryParse(benchmark::State& state) {
  const std::string reg = bigRegistry(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // Parsing is repeated in each round and timed together with the open. The key opened has no
    // header of its own in the text; it appears only as the parent of EMPRESAS.
    const auto parsed = tornavel::settings::WineRegistry::parse(reg, "system.reg");
    benchmark::DoNotOptimize(parsed.openKey("Software\\Wow6432Node\\Microsip\\Conexiones"));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * reg.size()));
}
BENCHMARK(BM_WineRegistryParse)->Arg(1000)->Arg(20000);

void BM_LeeConexionXML(benchmark::State& state) {
  const std::string xml = bigCatalogue(static_cast<int>(state.range(0)));
  // Numbering starts at 0, so for 10 entries this is CONEXION9, the final one, passed without the
  // underscores that surround it in the element name.
  const std::string last = "CONEXION" + std::to_string(state.range(0) - 1);
  for (auto _ : state) benchmark::DoNotOptimize(tornavel::settings::LeeConexionXML(xml, last, "EMPRESA"));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * xml.size()));
}
BENCHMARK(BM_LeeConexionXML)->Arg(10)->Arg(1000);

}  // namespace

BENCHMARK_MAIN();
