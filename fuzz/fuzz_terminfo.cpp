// The terminfo reader fed arbitrary bytes as a compiled entry, found in the database
// under a terminal name, then the capabilities decided from it. An entry the reader
// rejects gives exactly the VT100 baseline, as a name without an entry does; one it
// reads gives what its strings give. Reading and deciding allocate no more than a
// bounded multiple of the entry's size, whatever its header counts claim. The same
// entry with its numbers in the other width (16 or 32 bits) reads to the same
// strings, so both layouts are found at the same places. A terminal that cannot
// address its cursor gets nothing beyond plain bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <sanitizer/allocator_interface.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "fuzz/fuzz_check.h"
#include "platform/posix/terminal_caps.h"
#include "platform/posix/terminfo.h"

namespace {

constexpr const char* TERM_NAME = "fuzzterm";
constexpr std::size_t ENTRY_SIZE_MAX = 1 << 16; // what the database lookup reads at most
constexpr int MAGIC_LEGACY = 0432;
constexpr int MAGIC_NUMBERS_32 = 01036;

std::string database;   // the target's own terminfo directory
std::string entry_path; // where the lookup finds TERM_NAME

// Bytes asked of the allocator by this thread while counting is on.
thread_local bool counting = false;
thread_local std::size_t allocated = 0;

void count_malloc(const volatile void*, std::size_t size) {
  if (counting) {
    allocated += size;
  }
}

void count_free(const volatile void*) {}

bool write_entry(const std::uint8_t* bytes, std::size_t size) {
  const int fd = open(entry_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) {
    return false;
  }
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = write(fd, bytes + done, size - done);
    if (n <= 0) {
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  close(fd);
  return done == size;
}

int short_at(std::string_view bytes, std::size_t at) {
  const auto lo = static_cast<unsigned char>(bytes[at]);
  const auto hi = static_cast<unsigned char>(bytes[at + 1]);
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(lo | (hi << 8)));
}

std::size_t even(std::size_t at) {
  return at + (at & 1);
}

// Copies `count` numbers of `from` bytes at `at` into `out` as numbers of the other
// width (sign-extended, or their low half); false when they are not all in the bytes.
bool convert_numbers(std::string_view bytes, std::size_t at, std::size_t count, std::size_t from,
                     std::string& out) {
  if (at + count * from > bytes.size()) {
    return false;
  }
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t number = at + i * from;
    out += bytes.substr(number, 2);
    if (from == 2) {
      const char sign = (static_cast<unsigned char>(bytes[number + 1]) & 0x80) != 0 ? '\xff' : '\0';
      out += std::string(2, sign);
    }
  }
  return true;
}

// The entry with its numbers in the other width and every other byte as it was; false
// when its header or its numbers are not all there to convert.
bool other_width(std::string_view bytes, std::string& out) {
  if (bytes.size() < 12) {
    return false;
  }
  const int magic = short_at(bytes, 0);
  if (magic != MAGIC_LEGACY && magic != MAGIC_NUMBERS_32) {
    return false;
  }
  const std::size_t from = magic == MAGIC_LEGACY ? 2 : 4;
  int header[6];
  for (std::size_t i = 0; i < 6; ++i) {
    header[i] = short_at(bytes, 2 * i);
  }
  for (const int count : header) {
    if (count < 0) {
      return false;
    }
  }
  const auto numbers_at = even(12 + static_cast<std::size_t>(header[1] + header[2]));
  const auto numbers = static_cast<std::size_t>(header[3]);
  out.clear();
  out += static_cast<char>(magic == MAGIC_LEGACY ? MAGIC_NUMBERS_32 & 0xFF : MAGIC_LEGACY & 0xFF);
  out += static_cast<char>(magic == MAGIC_LEGACY ? MAGIC_NUMBERS_32 >> 8 : MAGIC_LEGACY >> 8);
  if (numbers_at > bytes.size()) {
    return false;
  }
  out += bytes.substr(2, numbers_at - 2);
  if (!convert_numbers(bytes, numbers_at, numbers, from, out)) {
    return false;
  }
  const std::size_t after_numbers = numbers_at + numbers * from;
  const std::size_t end =
      after_numbers + 2 * static_cast<std::size_t>(header[4]) + static_cast<std::size_t>(header[5]);
  const std::size_t extended = even(end);
  if (extended + 10 > bytes.size()) {
    // No extended section to convert: the rest goes as it is.
    out += bytes.substr(std::min(after_numbers, bytes.size()));
    return true;
  }
  out += bytes.substr(after_numbers, extended - after_numbers);
  int counts[5];
  for (std::size_t i = 0; i < 5; ++i) {
    counts[i] = short_at(bytes, extended + 2 * i);
    if (counts[i] < 0) {
      return false;
    }
  }
  const std::size_t ext_numbers_at = even(extended + 10 + static_cast<std::size_t>(counts[0]));
  if (ext_numbers_at > bytes.size()) {
    return false;
  }
  out += bytes.substr(extended, ext_numbers_at - extended);
  if (!convert_numbers(bytes, ext_numbers_at, static_cast<std::size_t>(counts[1]), from, out)) {
    return false;
  }
  out += bytes.substr(ext_numbers_at + static_cast<std::size_t>(counts[1]) * from);
  return true;
}

void check_screenless(const TerminalCaps& caps) {
  if (!caps.screen) {
    FUZZ_CHECK(caps == TerminalCaps{}, "capabilities without cursor addressing");
  }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // A database of the target's own, and no other place the lookup could find the name.
  char root[] = "/tmp/fuzz-terminfo-XXXXXX";
  if (mkdtemp(root) == nullptr) {
    std::abort();
  }
  database = root;
  const std::string folder = database + "/" + TERM_NAME[0];
  mkdir(folder.c_str(), 0700);
  entry_path = folder + "/" + TERM_NAME;
  std::atexit([] {
    unlink(entry_path.c_str());
    rmdir((database + "/" + TERM_NAME[0]).c_str());
    rmdir(database.c_str());
  });
  setenv("TERMINFO", root, 1);
  setenv("HOME", root, 1);
  unsetenv("TERMINFO_DIRS");
  __sanitizer_install_malloc_and_free_hooks(count_malloc, count_free);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  TerminfoEntry entry;
  allocated = 0;
  counting = true;
  const bool read = terminfo_parse(bytes, entry);
  const TerminalCaps caps = terminal_caps_decide(TERM_NAME, read ? &entry : nullptr, false);
  counting = false;
  const std::size_t bound = 64 * size + 65536;
  FUZZ_CHECK(allocated <= bound, "%zu bytes allocated for an entry of %zu bytes", allocated, size);
  check_screenless(caps);

  const TerminalCaps in_windows_terminal =
      terminal_caps_decide(TERM_NAME, read ? &entry : nullptr, true);
  TerminalCaps without = in_windows_terminal;
  without.win32_input = false;
  FUZZ_CHECK(without == caps, "Windows Terminal changed more than win32-input-mode");
  FUZZ_CHECK(in_windows_terminal.win32_input == (read && caps.screen),
             "win32-input-mode %d for an entry read %d", in_windows_terminal.win32_input, read);

  // Through the database: what the lookup finds is what the reader made of the bytes.
  FUZZ_CHECK(write_entry(data, size), "cannot write the entry");
  const TerminalCaps looked_up = terminal_caps_for(TERM_NAME, false);
  if (!read || size > ENTRY_SIZE_MAX) {
    FUZZ_CHECK(looked_up == TERMINAL_CAPS_VT100, "an entry not read gave other than VT100");
  } else {
    FUZZ_CHECK(looked_up == caps, "the looked-up entry decided otherwise");
  }

  std::string converted;
  if (other_width(bytes, converted)) {
    TerminfoEntry other;
    const bool other_read = terminfo_parse(converted, other);
    FUZZ_CHECK(other_read == read, "read %d in one width, %d in the other", read, other_read);
    FUZZ_CHECK(!read || other.strings == entry.strings, "the strings differ between the widths");
  }
  return 0;
}
