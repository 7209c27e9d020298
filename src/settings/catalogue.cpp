#include "settings/catalogue.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlversion.h>

#include <algorithm>
#include <iterator>
#include <limits>
#include <memory>
#include <vector>

#include <QString>

#include "text/codepage.h"
#include "settings/files.h"
#include "settings/xmlencoding.h"

namespace tornavel::settings {
namespace {

constexpr const char* kCatalogueFile = "\\Microsip\\ProgramData.xml";

// Every `from` in `s` made `to`, one character for another in place: a
// general replace of one text by another, inlined here, is where GCC 12 at -O2 warns falsely (-Wrestrict, GCC bug
// 105329).
std::string replaceAll(std::string s, char from, char to) {
  std::replace(s.begin(), s.end(), from, to);
  return s;
}

const char* text(const xmlChar* s) { return s ? reinterpret_cast<const char*>(s) : ""; }

// The DOM's node name: the qualified name of an element, "#text" and the
// like for the other kinds.
std::string nodeName(const xmlNode* n) {
  switch (n->type) {
    case XML_ELEMENT_NODE:
      if (n->ns && n->ns->prefix) return std::string(text(n->ns->prefix)) + ":" + text(n->name);
      return text(n->name);
    case XML_TEXT_NODE:
      return "#text";
    case XML_CDATA_SECTION_NODE:
      return "#cdata-section";
    case XML_COMMENT_NODE:
      return "#comment";
    default:
      return text(n->name);
  }
}

// Path steps and the two fields match an element by its full or local name.
const xmlNode* childElement(const xmlNode* parent, const char* name) {
  for (const xmlNode* c = parent->children; c; c = c->next) {
    if (c->type != XML_ELEMENT_NODE) continue;
    if (nodeName(c) == name || std::string_view(text(c->name)) == name) return c;
  }
  return nullptr;
}

// An element's value is its one piece of text; anything else in it is an error.
std::string elementText(const xmlNode* e) {
  const xmlNode* only = e->children;
  if (!only) return {};
  if (only->next || (only->type != XML_TEXT_NODE && only->type != XML_CDATA_SECTION_NODE))
    throw XmlCatalogueError("Element \"" + nodeName(e) + "\" does not contain a single text node");
  return text(only->content);
}

// First 40 characters of line `line` (counted from 1) of the file, for the
// parser's error message.
std::string lineExcerpt(std::string_view bytes, int line) {
  std::size_t start = 0;
  for (int n = 1; n < line && start < bytes.size(); ++n) {
    const std::size_t nl = bytes.find('\n', start);
    if (nl == std::string_view::npos) return {};
    start = nl + 1;
  }
  std::size_t end = bytes.find('\n', start);
  if (end == std::string_view::npos) end = bytes.size();
  std::string_view raw = bytes.substr(start, end - start);
  if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
  // Count characters, not bytes; text that is not UTF-8 is taken as ANSI.
  const QString s = QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size()));
  const std::string utf8 = s.contains(QChar::ReplacementCharacter) ? ansiToUtf8(raw) : std::string(raw);
  const QString chars = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
  return chars.left(40).toStdString();
}

// Nothing outside the file itself is ever loaded.
xmlParserInputPtr refuseExternal(const char*, const char*, xmlParserCtxtPtr) { return nullptr; }

struct DocFree {
  void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
struct CtxtFree {
  void operator()(xmlParserCtxt* c) const { xmlFreeParserCtxt(c); }
};

// The first error is the one that explains the file; libxml2 goes on and
// reports follow-up errors after it.
struct FirstError {
  bool seen = false;
  std::string message;
  int line = 0;

  static void record(void* self, const xmlError* err) {
    auto* first = static_cast<FirstError*>(self);
    if (first->seen || !err || err->level < XML_ERR_ERROR) return;
    first->seen = true;
    first->message = err->message ? err->message : "";
    first->line = err->line;
  }
};

class CaptureErrors {
 public:
  explicit CaptureErrors(FirstError& first) {
    xmlSetStructuredErrorFunc(&first, reinterpret_cast<xmlStructuredErrorFunc>(&FirstError::record));
  }
  ~CaptureErrors() { xmlSetStructuredErrorFunc(nullptr, nullptr); }
  CaptureErrors(const CaptureErrors&) = delete;
  CaptureErrors& operator=(const CaptureErrors&) = delete;
};

std::unique_ptr<xmlDoc, DocFree> parse(std::string_view bytes) {
  static const bool once = [] {
    xmlSetExternalEntityLoader(refuseExternal);
#ifndef LIBXML_ICONV_ENABLED
    // Without iconv libxml2 knows only UTF-8/16 and the ISO 8859 family, while
    // Microsip's catalogue may be declared in the Windows code page.
    registerWindows1252Encoding();
#endif
    return true;
  }();
  (void)once;
  if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
    throw XmlCatalogueError("The file is too large");
  std::unique_ptr<xmlParserCtxt, CtxtFree> ctxt(xmlNewParserCtxt());
  if (!ctxt) throw XmlCatalogueError("Out of memory");
  // White space is kept; no network, no DTD loading, no entity substitution.
  const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
  FirstError first;
  xmlDoc* doc;
  {
    CaptureErrors capture(first);
    doc = xmlCtxtReadMemory(ctxt.get(), bytes.data(), static_cast<int>(bytes.size()), "ProgramData.xml", nullptr,
                            options);
  }
  if (!doc || !ctxt->wellFormed) {
    if (doc) xmlFreeDoc(doc);
    std::string reason = first.seen ? first.message : "The document is not well formed";
    // Some reasons quote the document cut at a byte count, which can split a
    // character; the operator's message must stay well-formed UTF-8.
    reason = QString::fromUtf8(reason.data(), static_cast<qsizetype>(reason.size())).toStdString();
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == ' ')) reason.pop_back();
    throw XmlCatalogueError(reason + "\r\nLine: " + std::to_string(first.line) + "\r\n" +
                            lineExcerpt(bytes, first.line));
  }
  return std::unique_ptr<xmlDoc, DocFree>(doc);
}

std::optional<std::string> walk(const xmlDoc* doc, const std::string& connection, const std::string& company) {
  const xmlNode* node = nullptr;
  for (const xmlNode* c = doc->children; c && !node; c = c->next) {
    if (c->type == XML_ELEMENT_NODE &&
        (nodeName(c) == "ProgramData" || std::string_view(text(c->name)) == "ProgramData"))
      node = c;
  }
  for (const char* step : {"LocalMachine", "Software", "Microsip", "Conexiones"}) {
    if (!node) return std::nullopt;
    node = childElement(node, step);
  }
  if (!node) return std::nullopt;

  // The server element of a matching entry carries over to later matching
  // entries that have none.
  std::string path;
  for (const xmlNode* entry = node->children; entry; entry = entry->next) {
    if (QuitaGuiones(nodeName(entry)) != connection) continue;
    if (const xmlNode* server = childElement(entry, "Nombre_del_servidor"))
      path = replaceAll(elementText(server), ':', '/');
    const xmlNode* dir = childElement(entry, "Directorio_de_datos");
    if (!dir) continue;
    const std::string directory = elementText(dir);
    path = path.empty() ? directory : path + ":" + directory;
    return path + company + ".fdb";
  }
  return std::nullopt;
}

std::string readWholeFile(const std::string& nativePath) {
  std::string bytes;
  switch (readFileBytes(nativePath, bytes)) {
    case FileRead::CannotOpen:
      throw XmlCatalogueError("Cannot open the file " + nativePath);
    case FileRead::CannotRead:
      throw XmlCatalogueError("Cannot read the file " + nativePath);
    case FileRead::Ok:
      break;
  }
  return bytes;
}

std::optional<std::string> lookUpRegistry(const Platform& platform, const std::string& connection,
                                          const std::string& company, bool& notListed) {
  // The connection's key is opened below the list's, from the same reading
  // of the registry.
  const auto list = platform.openLocalMachineKey(kCatalogueRegistryKey);
  if (!list) return std::nullopt;
  const std::vector<std::string> names = list->subKeyNames();
  const bool listed =
      std::any_of(names.begin(), names.end(), [&](const std::string& n) { return equalsIgnoringCase(n, connection); });
  if (!listed) {
    notListed = true;
    return std::nullopt;
  }
  const auto key = list->openSubKey(connection);
  if (!key) return std::nullopt;
  std::string server = key->readString("Nombre del servidor");
  if (server.empty()) server = "localhost";
  const std::string directory = key->readString("Directorio de datos");
  return server + ":" + directory + company + ".fdb";
}

}  // namespace

std::string QuitaGuiones(std::string name) {
  if (!name.empty() && name.front() == '_') name.erase(0, 1);
  if (!name.empty() && name.back() == '_') name.pop_back();
  return name;
}

std::string CarpetaEspecial(const Platform& platform, int csidl) { return platform.specialFolder(csidl); }

std::optional<std::string> LeeConexionXML(std::string_view xmlBytes, const std::string& connection,
                                          const std::string& company) {
  const auto doc = parse(xmlBytes);
  return walk(doc.get(), connection, company);
}

CatalogueLookup lookUpCatalogue(const Platform& platform, const std::string& connection, const std::string& company) {
  CatalogueLookup result;
  const std::string folder = CarpetaEspecial(platform, kCsidlCommonAppData);
  const std::string file = folder.empty() ? std::string() : folder + kCatalogueFile;
  if (!file.empty()) result.xmlFile = platform.nativePath(file);
  if (!file.empty() && platform.fileExists(file)) {
    result.readXml = true;
    try {
      result.databasePath = LeeConexionXML(readWholeFile(platform.nativePath(file)), connection, company);
    } catch (const std::exception& e) {
      result.xmlError = e.what();
    }
    return result;
  }
  result.databasePath = lookUpRegistry(platform, connection, company, result.connectionNotListed);
  return result;
}

}  // namespace tornavel::settings
