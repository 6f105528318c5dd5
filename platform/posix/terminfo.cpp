// The compiled layout: a header of six little-endian 16-bit values (magic, sizes of
// the names, booleans, numbers, string offsets and string table), the sections in that
// order (the numbers aligned on an even offset), then optionally the extended section:
// five 16-bit counts, its booleans, numbers, string offsets, name offsets and one
// table holding the values first and the names after them.
#include "platform/posix/terminfo.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

namespace {

constexpr int MAGIC_LEGACY = 0432;      // 16-bit numbers
constexpr int MAGIC_NUMBERS_32 = 01036; // 32-bit numbers
constexpr std::size_t ENTRY_SIZE_MAX = 1 << 16;

// The standard string capabilities the backend asks about, by their index in the
// compiled string section.
constexpr std::array<std::pair<int, const char*>, 10> STANDARD_STRINGS = {{
    {3, "csr"},    // scroll margins
    {8, "hpa"},    // cursor to a column
    {10, "cup"},   // cursor to a cell
    {13, "civis"}, // hide the cursor
    {16, "cnorm"}, // show the cursor
    {37, "ech"},   // erase characters
    {106, "dl"},   // delete lines
    {110, "il"},   // insert lines
    {127, "vpa"},  // cursor to a row
    {130, "ri"},   // reverse index
}};

class Reader {
public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}

  std::size_t size() const { return bytes_.size(); }
  bool short_at(std::size_t at, int& value) const {
    if (at + 2 > bytes_.size()) {
      return false;
    }
    const auto lo = static_cast<unsigned char>(bytes_[at]);
    const auto hi = static_cast<unsigned char>(bytes_[at + 1]);
    value = static_cast<std::int16_t>(static_cast<std::uint16_t>(lo | (hi << 8)));
    return true;
  }
  // [at, at + size), which the caller has checked lies within the bytes.
  std::string_view area(std::size_t at, std::size_t size) const { return bytes_.substr(at, size); }

private:
  std::string_view bytes_;
};

// A string table: NUL-terminated strings found by their offsets. An offset past the
// last NUL is refused before any search, so finding a string costs its own length.
class StringTable {
public:
  explicit StringTable(std::string_view area) : area_(area), last_nul_(area.rfind('\0')) {}

  bool at(int offset, std::string_view& out) const {
    if (offset < 0 || last_nul_ == std::string_view::npos ||
        static_cast<std::size_t>(offset) > last_nul_) {
      return false;
    }
    const auto from = static_cast<std::size_t>(offset);
    out = area_.substr(from, area_.find('\0', from) - from);
    return true;
  }

private:
  std::string_view area_;
  std::size_t last_nul_;
};

std::size_t even(std::size_t at) {
  return at + (at & 1);
}

// The extended section from `at`, all of it or none: one that does not fit in the
// bytes, or whose strings overlap to claim more than its table holds (a compiler
// writes each once), is damaged and the standard part stands alone. Nothing is copied
// until the whole section has been read, so what a damaged one costs is bounded by
// its size, not by the counts in its header.
void parse_extended(const Reader& r, std::size_t at, std::size_t number_size,
                    TerminfoEntry& entry) {
  std::array<int, 5> counts{};
  for (std::size_t i = 0; i < counts.size(); ++i) {
    if (!r.short_at(at + 2 * i, counts[i]) || counts[i] < 0) {
      return;
    }
  }
  const auto [booleans, numbers, strings, items, table_int] = counts;
  static_cast<void>(items); // the table is read by offsets, not counted
  const std::size_t offsets = even(at + 10 + static_cast<std::size_t>(booleans)) +
                              static_cast<std::size_t>(numbers) * number_size;
  const std::size_t names = offsets + 2 * static_cast<std::size_t>(strings);
  const std::size_t name_count = static_cast<std::size_t>(booleans) +
                                 static_cast<std::size_t>(numbers) +
                                 static_cast<std::size_t>(strings);
  const std::size_t table = names + 2 * name_count;
  const auto table_size = static_cast<std::size_t>(table_int);
  if (table + table_size > r.size()) {
    return;
  }
  const StringTable value_table(r.area(table, table_size));
  std::vector<std::string_view> values(static_cast<std::size_t>(strings));
  std::vector<bool> present(values.size(), false);
  std::size_t claimed = 0;
  // The names follow the last value in the table.
  std::size_t names_base = 0;
  for (std::size_t i = 0; i < values.size(); ++i) {
    int offset = -1;
    if (!r.short_at(offsets + 2 * i, offset)) {
      return;
    }
    if (value_table.at(offset, values[i])) {
      present[i] = true;
      claimed += values[i].size() + 1;
      if (claimed > table_size) {
        return;
      }
      names_base = std::max(names_base, static_cast<std::size_t>(offset) + values[i].size() + 1);
    }
  }
  const StringTable name_table(r.area(table + names_base, table_size - names_base));
  std::vector<std::pair<std::string_view, std::string_view>> found;
  for (std::size_t i = 0; i < values.size() && claimed <= table_size; ++i) {
    int offset = -1;
    std::string_view name;
    const std::size_t index = static_cast<std::size_t>(booleans + numbers) + i;
    if (present[i] && r.short_at(names + 2 * index, offset) && name_table.at(offset, name)) {
      claimed += name.size() + 1;
      found.emplace_back(name, values[i]);
    }
  }
  if (claimed > table_size) {
    return;
  }
  for (const auto& [name, value] : found) {
    entry.strings.insert_or_assign(std::string(name), std::string(value));
  }
}

std::string home_terminfo() {
  const char* home = std::getenv("HOME");
  return home != nullptr && *home != '\0' ? std::string(home) + "/.terminfo" : std::string();
}

bool read_file(const std::string& path, std::string& bytes) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    return false;
  }
  bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  return bytes.size() <= ENTRY_SIZE_MAX;
}

// An entry lives under its first letter, or that letter in hexadecimal on systems
// whose file names ignore case.
bool load_from(const std::string& directory, std::string_view name, TerminfoEntry& entry) {
  if (directory.empty()) {
    return false;
  }
  static constexpr char HEX[] = "0123456789abcdef";
  const auto first = static_cast<unsigned char>(name[0]);
  const std::string hex{HEX[first >> 4], HEX[first & 15]};
  for (const std::string& folder : {std::string(1, name[0]), hex}) {
    std::string path(directory);
    path += '/';
    path += folder;
    path += '/';
    path += name;
    std::string bytes;
    if (read_file(path, bytes) && terminfo_parse(bytes, entry)) {
      return true;
    }
  }
  return false;
}

} // namespace

std::string_view TerminfoEntry::get(std::string_view name) const {
  const auto found = strings.find(name);
  return found == strings.end() ? std::string_view() : std::string_view(found->second);
}

bool terminfo_parse(std::string_view file, TerminfoEntry& entry) {
  const Reader r(file);
  std::array<int, 6> header{};
  for (std::size_t i = 0; i < header.size(); ++i) {
    if (!r.short_at(2 * i, header[i])) {
      return false;
    }
  }
  const auto [magic, names_size, booleans, numbers, strings, table_size] = header;
  if ((magic != MAGIC_LEGACY && magic != MAGIC_NUMBERS_32) || names_size < 0 || booleans < 0 ||
      numbers < 0 || strings < 0 || table_size < 0) {
    return false;
  }
  const std::size_t number_size = magic == MAGIC_LEGACY ? 2 : 4;
  const std::size_t offsets = even(12 + static_cast<std::size_t>(names_size + booleans)) +
                              static_cast<std::size_t>(numbers) * number_size;
  const std::size_t table = offsets + 2 * static_cast<std::size_t>(strings);
  const std::size_t end = table + static_cast<std::size_t>(table_size);
  if (end > file.size()) {
    return false;
  }
  entry = {};
  const StringTable string_table(r.area(table, static_cast<std::size_t>(table_size)));
  for (const auto& [index, name] : STANDARD_STRINGS) {
    int offset = -1;
    std::string_view value;
    if (index < strings && r.short_at(offsets + 2 * static_cast<std::size_t>(index), offset) &&
        string_table.at(offset, value)) {
      entry.strings.insert_or_assign(name, std::string(value));
    }
  }
  parse_extended(r, even(end), number_size, entry);
  return true;
}

bool terminfo_load(std::string_view name, TerminfoEntry& entry) {
  if (name.empty() || name[0] == '.' || name.find('/') != std::string_view::npos) {
    return false;
  }
  std::vector<std::string> directories;
  if (const char* own = std::getenv("TERMINFO"); own != nullptr) {
    directories.emplace_back(own);
  }
  directories.push_back(home_terminfo());
  const std::vector<std::string> system = {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"};
  if (const char* dirs = std::getenv("TERMINFO_DIRS"); dirs != nullptr) {
    std::string_view rest(dirs);
    for (;;) {
      const std::size_t colon = rest.find(':');
      const std::string_view dir = rest.substr(0, colon);
      if (dir.empty()) {
        directories.insert(directories.end(), system.begin(), system.end());
      } else {
        directories.emplace_back(dir);
      }
      if (colon == std::string_view::npos) {
        break;
      }
      rest.remove_prefix(colon + 1);
    }
  }
  directories.insert(directories.end(), system.begin(), system.end());
  for (const std::string& directory : directories) {
    if (load_from(directory, name, entry)) {
      return true;
    }
  }
  return false;
}
