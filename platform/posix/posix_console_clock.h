// What the files of the terminal backend share: its clock, the test of a poll result.
#pragma once

#include <cstdint>
#include <ctime>
#include <poll.h>

inline std::uint64_t monotonic_ns() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1'000'000'000u +
         static_cast<std::uint64_t>(now.tv_nsec);
}

inline std::uint64_t monotonic_ms() {
  return monotonic_ns() / 1'000'000u;
}

// Bytes wait to be read (also when the other end hung up after sending them); false
// when only POLLHUP, POLLERR or POLLNVAL came back (macOS gives POLLNVAL for some
// terminals), which a read would not clear.
inline bool readable(const pollfd& p) {
  return (p.revents & POLLIN) != 0;
}
