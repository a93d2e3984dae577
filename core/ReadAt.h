#pragma once
// Reading a part of an open file at an offset, whatever pread gives at a time.

#include <cstddef>
#include <cstdint>

namespace tarnwick {

// Reads count bytes at offset, fewer only at the file's end; -1 on an error.
long long ReadAt(int fd, char* into, std::size_t count, std::uint64_t offset);

} // namespace tarnwick
