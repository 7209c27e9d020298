#include "support/memscan.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

#include "support/asan.h"

namespace tornavel::test {
namespace {

struct MapLine {
  std::uintptr_t start = 0, end = 0;
  std::string perms, path;
};

std::vector<MapLine> readMaps() {
  std::vector<MapLine> maps;
  std::ifstream in("/proc/self/maps");
  std::string line;
  while (std::getline(in, line)) {
    MapLine m;
    std::istringstream is(line);
    std::string range, offset, dev, inode;
    is >> range >> m.perms >> offset >> dev >> inode;
    std::getline(is >> std::ws, m.path);
    const auto dash = range.find('-');
    m.start = std::stoull(range.substr(0, dash), nullptr, 16);
    m.end = std::stoull(range.substr(dash + 1), nullptr, 16);
    maps.push_back(m);
  }
  return maps;
}

std::string baseName(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

#ifdef TORNAVEL_ASAN
// The sanitizer's runtime and the C and C++ runtimes only pass an
// allocation on: the first frame outside them is whose it is.
bool passesOn(const std::string& object) {
  for (const char* lib : {"libasan", "libclang_rt", "libstdc++", "libc.so", "libgcc", "ld-linux", "libm.so"})
    if (object.find(lib) != std::string::npos) return true;
  return false;
}

std::string symbolize(void* pc) {
  char buf[512] = {};
  __sanitizer_symbolize_pc(static_cast<char*>(pc) - 1, "%F %S", buf, sizeof buf);
  return buf;
}

// Whose the heap block at `address` is, from the stack it was allocated on.
void attributeHeap(std::uintptr_t address, Hit& hit) {
  void* pcs[48];
  int tid = 0;
  const std::size_t n = __asan_get_alloc_stack(reinterpret_cast<void*>(address), pcs, 48, &tid);
  int shown = 0;
  std::string self;
  {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&attributeHeap), &info) && info.dli_fname) self = info.dli_fname;
  }
  for (std::size_t i = 0; i < n; ++i) {
    Dl_info info{};
    const std::string object = dladdr(pcs[i], &info) && info.dli_fname ? info.dli_fname : "?";
    const std::string where = symbolize(pcs[i]);
    // The runtimes' and the standard library's own frames say nothing.
    if (passesOn(object) || where.find(" /usr/include/") != std::string::npos) continue;
    if (shown++ < 4) hit.stack += "\n      " + baseName(object) + ": " + where;
    if (!hit.owner.empty()) continue;
    if (object != self) {
      hit.owner = object.find("libQt") != std::string::npos ? "Qt (" + baseName(object) + ")" : baseName(object);
    } else if (where.find(TORNAVEL_SOURCE_DIR "/src/") != std::string::npos) {
      hit.owner = "program";
    } else if (where.find(TORNAVEL_SOURCE_DIR "/tests/") != std::string::npos) {
      hit.owner = "test";
    }
  }
  if (hit.owner.empty()) hit.owner = n == 0 ? "unknown (no allocation stack)" : "program";
}
#endif

// Each pattern, and beside it its tail without the bytes a free overwrites.
std::vector<Pattern> withFreedTails(const std::vector<Pattern>& patterns) {
  std::vector<Pattern> all = patterns;
  for (const Pattern& p : patterns)
    if (p.bytes.size() >= kHeadTakenByFree + 8)
      all.push_back({p.encoding + ", all but its first " + std::to_string(kHeadTakenByFree) + " bytes",
                     p.bytes.substr(kHeadTakenByFree)});
  return all;
}

std::size_t longest(const std::vector<Pattern>& patterns) {
  std::size_t n = 1;
  for (const Pattern& p : patterns) n = std::max(n, p.bytes.size());
  return n;
}

// The process's memory, read through /proc/self/mem a chunk at a time into a
// buffer that is a mapping of its own, left out of the scan: on the heap it
// would be found holding what it read. Wiped when the scan is done.
class OwnMemory {
 public:
  static constexpr std::size_t kChunk = 1 << 20;

  OwnMemory()
      : buf_(static_cast<char*>(::mmap(nullptr, kChunk, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0))) {
    if (ready()) fd_ = ::open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
  }
  ~OwnMemory() {
    if (fd_ >= 0) ::close(fd_);
    if (!ready()) return;
    std::memset(buf_, 0, kChunk);
    ::munmap(buf_, kChunk);
  }
  OwnMemory(const OwnMemory&) = delete;
  OwnMemory& operator=(const OwnMemory&) = delete;

  bool ready() const { return buf_ != MAP_FAILED; }
  bool isBuffer(std::uintptr_t address) const { return address == reinterpret_cast<std::uintptr_t>(buf_); }

  // Up to `size` bytes from `address`; empty when they cannot be read.
  std::string_view read(std::uintptr_t address, std::size_t size) const {
    const ssize_t got = ::pread(fd_, buf_, size, static_cast<off_t>(address));
    return got <= 0 ? std::string_view() : std::string_view(buf_, static_cast<std::size_t>(got));
  }

 private:
  char* buf_;
  int fd_ = -1;
};

// Writable mappings that can hold the program's data: not the scan's own
// buffer, not the sanitizer's shadow (terabytes of it, no program data), and
// none beyond 8 GiB.
bool mayHoldData(const MapLine& m, const OwnMemory& memory) {
  if (m.perms.size() < 2 || m.perms[0] != 'r' || m.perms[1] != 'w') return false;
  if (memory.isBuffer(m.start)) return false;
  if (m.start >= 0x7fff8000 && m.end <= 0x10007fff8000) return false;
  return m.end - m.start <= (std::uintptr_t{8} << 30);
}

struct Match {
  std::size_t offset;
  const Pattern* pattern;
};

// Every occurrence of every pattern in `chunk`, overlapping ones included,
// pattern by pattern.
std::vector<Match> matches(std::string_view chunk, const std::vector<Pattern>& patterns) {
  std::vector<Match> found;
  for (const Pattern& p : patterns) {
    if (p.bytes.empty()) continue;
    const char* from = chunk.data();
    const char* end = chunk.data() + chunk.size();
    while (const void* f = ::memmem(from, static_cast<std::size_t>(end - from), p.bytes.data(), p.bytes.size())) {
      const char* c = static_cast<const char*>(f);
      from = c + 1;
      found.push_back({static_cast<std::size_t>(c - chunk.data()), &p});
    }
  }
  return found;
}

bool ignored(std::uintptr_t address, const std::vector<std::pair<const void*, std::size_t>>& ignore) {
  return std::any_of(ignore.begin(), ignore.end(), [&](const auto& range) {
    const auto s = reinterpret_cast<std::uintptr_t>(range.first);
    return address >= s && address < s + range.second;
  });
}

// Chunks overlap by the longest pattern, so a copy there is met twice.
bool alreadyFound(const std::vector<Hit>& hits, std::uintptr_t address, const std::string& encoding) {
  return std::any_of(hits.begin(), hits.end(),
                     [&](const Hit& h) { return h.address == address && h.encoding == encoding; });
}

#ifdef TORNAVEL_ASAN
// A copy in the sanitizer's heap: the block, whether it is live, and whose.
bool locateOnHeap(std::uintptr_t address, Hit& hit) {
  char name[128] = {};
  void* regionStart = nullptr;
  std::size_t regionSize = 0;
  const char* kind =
      __asan_locate_address(reinterpret_cast<void*>(address), name, sizeof name, &regionStart, &regionSize);
  if (!kind || std::strcmp(kind, "heap") != 0) return false;
  const bool live = !__asan_address_is_poisoned(reinterpret_cast<void*>(address));
  char block[160];
  std::snprintf(block, sizeof block, "heap block of %zu bytes, offset %zu, %s", regionSize,
                static_cast<std::size_t>(address - reinterpret_cast<std::uintptr_t>(regionStart)),
                live ? "live" : "freed");
  hit.region = block;
  attributeHeap(address, hit);
  return true;
}
#endif

// A copy outside the sanitizer's heap, told by its mapping: the main
// thread's stack, an anonymous mapping (another allocator's), or a
// library's or the program's data.
void locateInMapping(std::uintptr_t address, const MapLine& m, std::uintptr_t scanFrame,
                     const std::string& mappedDuring, Hit& hit) {
  char range[96];
  std::snprintf(range, sizeof range, "%zx-%zx", static_cast<std::size_t>(m.start), static_cast<std::size_t>(m.end));
  if (m.path == "[stack]") {
    hit.region = "main thread's stack, " +
                 (address < scanFrame ? std::to_string(scanFrame - address) + " bytes below the scan's frame (stale)"
                                      : std::string("in a live frame"));
    hit.owner = "unknown (stack)";
  } else if (m.path.empty()) {
    // Anonymous mappings grow and merge: what counts is when the page with
    // the copy was first seen mapped.
    hit.region = "anonymous mapping " + std::string(range) + ", this part mapped during " + mappedDuring;
    hit.owner = "not the sanitizer's heap: a library's own allocator";
  } else {
    hit.region = "data of " + m.path + " " + range;
    hit.owner = baseName(m.path);
  }
}

Hit locate(std::uintptr_t address, const std::string& encoding, const MapLine& m, std::uintptr_t scanFrame,
           const std::string& mappedDuring) {
  Hit hit;
  hit.address = address;
  hit.encoding = encoding;
#ifdef TORNAVEL_ASAN
  if (locateOnHeap(address, hit)) return hit;
#endif
  locateInMapping(address, m, scanFrame, mappedDuring, hit);
  return hit;
}

// A tail inside a whole copy found is that copy.
void dropTailsOfWholeCopies(std::vector<Hit>& hits) {
  std::erase_if(hits, [&](const Hit& t) {
    return t.encoding.find(", all but") != std::string::npos &&
           std::any_of(hits.begin(), hits.end(),
                       [&](const Hit& h) { return h.address + kHeadTakenByFree == t.address; });
  });
}

}  // namespace

ScanPassword::ScanPassword() {
  static constexpr char kAlphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
  std::random_device random;
  for (int i = 0; i < 20; ++i) {
    char32_t cp = static_cast<unsigned char>(kAlphabet[random() % (sizeof kAlphabet - 1)]);
    if (i == 4) cp = 0xF1;   // ñ
    if (i == 15) cp = 0xC9;  // É
    if (cp < 0x80) {
      utf8_.push_back(static_cast<char>(cp));
    } else {
      utf8_.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      utf8_.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
    ansi_.push_back(static_cast<char>(cp));  // Latin-1 and Windows-1252 agree here
    utf16_.push_back(static_cast<char>(cp));
    utf16_.push_back(0);
    utf32_.push_back(static_cast<char>(cp));
    for (int z = 0; z < 3; ++z) utf32_.push_back(0);
  }
}

std::vector<Pattern> ScanPassword::patterns() const {
  return {{"UTF-8 (and the locale's)", utf8_.view()},
          {"Windows-1252", ansi_.view()},
          {"UTF-16LE", utf16_.view()},
          {"UTF-32LE", utf32_.view()}};
}

std::string ScanPassword::hex() const {
  std::string out;
  for (const char c : utf8_.view()) {
    char two[3];
    std::snprintf(two, sizeof two, "%02X", static_cast<unsigned char>(c));
    out += two;
  }
  return out;
}

std::vector<std::pair<const void*, std::size_t>> ScanPassword::ownCopies() const {
  return {{utf8_.data(), utf8_.capacity()},
          {ansi_.data(), ansi_.capacity()},
          {utf16_.data(), utf16_.capacity()},
          {utf32_.data(), utf32_.capacity()}};
}

bool MemoryScan::available() {
#ifdef TORNAVEL_ASAN
  return true;
#else
  return false;
#endif
}

void MemoryScan::mark(const std::string& during) {
  // Kept in the order seen: the first range holding an address says when it
  // was mapped.
  for (const MapLine& m : readMaps()) known_.push_back({m.start, m.end, during_});
  during_ = during;
}

std::string MemoryScan::mappedDuring(std::uintptr_t address) const {
  for (const Mapping& k : known_)
    if (address >= k.start && address < k.end) return k.during;
  return during_;
}

std::vector<Hit> MemoryScan::find(const std::vector<Pattern>& patterns,
                                  const std::vector<std::pair<const void*, std::size_t>>& ignore) const {
  const std::vector<Pattern> all = withFreedTails(patterns);
  const std::size_t overlap = longest(all);
  OwnMemory memory;
  if (!memory.ready()) return {};
  const std::uintptr_t scanFrame = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
  std::vector<Hit> hits;
  for (const MapLine& m : readMaps()) {
    if (!mayHoldData(m, memory)) continue;
    for (std::uintptr_t at = m.start; at < m.end; at += OwnMemory::kChunk - overlap) {
      const std::string_view chunk = memory.read(at, std::min<std::uintptr_t>(OwnMemory::kChunk, m.end - at));
      for (const Match& match : matches(chunk, all)) {
        const std::uintptr_t address = at + match.offset;
        const std::string& encoding = match.pattern->encoding;
        if (ignored(address, ignore) || alreadyFound(hits, address, encoding)) continue;
        hits.push_back(locate(address, encoding, m, scanFrame, mappedDuring(address)));
      }
    }
  }
  dropTailsOfWholeCopies(hits);
  return hits;
}

std::string describe(const Hit& hit) {
  char address[32];
  std::snprintf(address, sizeof address, "0x%zx", static_cast<std::size_t>(hit.address));
  return std::string(address) + " " + hit.encoding + ": " + hit.region + "; " + hit.owner + hit.stack;
}

std::string control(const MemoryScan& scan, const std::string& text) {
  std::vector<std::pair<std::string, int>> owners;
  for (const Hit& h : scan.find({{"control", text}}, {})) {
    const std::string kind = h.owner + (h.region.find("freed") != std::string::npos ? ", freed" : "");
    auto it = std::find_if(owners.begin(), owners.end(), [&](const auto& o) { return o.first == kind; });
    if (it == owners.end())
      owners.emplace_back(kind, 1);
    else
      ++it->second;
  }
  std::string out = "control, the same scan for \"" + text + "\", which nothing wipes:";
  for (const auto& [kind, n] : owners) out += "\n  " + std::to_string(n) + " x " + kind;
  return out;
}

}  // namespace tornavel::test
