/*
 * Checks the Windows-1252 to UTF-8 conversion that the XML parser uses for catalogues declared in
 * that code page. One test drives the converter directly, with output buffers of chosen sizes, and
 * compares both the text and the count of input bytes consumed. The other registers it and reads a
 * whole catalogue through LeeConexionXML.
 */
#include "settings/xmlencoding.h"

#include <gtest/gtest.h>

#include <string>

#include "settings/catalogue.h"

namespace tornavel::settings {
namespace {

std::string convert(const std::string& in, std::size_t capacity, std::size_t* consumed = nullptr) {
  std::string out(capacity, '\0');
  const Converted c = windows1252ToUtf8(reinterpret_cast<const unsigned char*>(in.data()), in.size(),
                                        reinterpret_cast<unsigned char*>(out.data()), capacity);
  if (consumed) *consumed = c.consumed;
  out.resize(c.written);
  return out;
}

TEST(Windows1252ForXml, ConvertsWholeCharacters) {
  struct Case {
    const char* name;
    std::string in;
    // Room in output bytes. With 3, the a leaves two, one short of the three the euro sign takes
    // in UTF-8, so just one input byte is consumed.
    std::size_t capacity;
    std::string out;
    std::size_t consumed;
  } cases[] = {
      {"ascii", "Datos", 64, "Datos", 5},
      {"latin-1 letters",
       "Espa\xF1"
       "a \xC1",
       64, "España Á", 8},
      {"the code page's own range", "\x80\x8A\x9F", 64, "€Š\u0178", 3},
      {"undefined bytes become controls", "\x81\x9D", 64, "\u0081\u009D", 2},
      {"a character that does not fit is left for later", "a\x80", 3, "a", 1},
      {"nothing fits", "\xF1", 1, "", 0},
  };
  for (const Case& c : cases) {
    std::size_t consumed = 0;
    EXPECT_EQ(convert(c.in, c.capacity, &consumed), c.out) << c.name;
    EXPECT_EQ(consumed, c.consumed) << c.name;
  }
}

// The parser takes the registered converter by the name the file declares.
TEST(Windows1252ForXml, ACatalogueDeclaredInTheCodePageReadsThroughIt) {
  registerWindows1252Encoding();
  // The literals break after a hex escape because the a that follows would be read as one more hex
  // digit.
  const std::string xml =
      "<?xml version=\"1.0\" encoding=\"Windows-1252\"?>"
      "<ProgramData><LocalMachine><Software><Microsip><Conexiones><Compa\xF1\xED"
      "a>"
      "<Nombre_del_servidor>srv</Nombre_del_servidor>"
      "<Directorio_de_datos>C:\\Datos \x80\\</Directorio_de_datos>"
      "</Compa\xF1\xED"
      "a></Conexiones></Microsip></Software></LocalMachine></ProgramData>";
  // The company's name has letters outside ASCII, so finding its element already depends on the
  // conversion.
  EXPECT_EQ(LeeConexionXML(xml, "Compañía", "EMPRESA"), "srv:C:\\Datos €\\EMPRESA.fdb");
}

}  // namespace
}  // namespace tornavel::settings
