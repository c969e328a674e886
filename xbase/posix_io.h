#pragma once
// Whole reads and writes at an offset, retried across interruptions and short transfers. Failures are
// thrown as DatabaseError naming the file, so no caller can mistake a failed write for a done one.
#include <cstddef>
#include <cstdint>
#include <string>

namespace xbase::io {

// Reads up to n bytes; returns how many were there before the end of the file.
std::size_t readAt(int fd, void* buffer, std::size_t n, std::uint64_t offset, const std::string& fileName);
void readExactly(int fd, void* buffer, std::size_t n, std::uint64_t offset, const std::string& fileName);
void writeAt(int fd, const void* buffer, std::size_t n, std::uint64_t offset, const std::string& fileName);
void truncateTo(int fd, std::uint64_t size, const std::string& fileName);
std::uint64_t fileSize(int fd, const std::string& fileName);

}  // namespace xbase::io
