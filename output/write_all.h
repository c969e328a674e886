#pragma once
// Writes a whole buffer to a file descriptor, retrying partial writes and interrupted ones.
#include <cstddef>

// 0 when every byte arrived, else the error number of the write that failed.
int writeAll(int fd, const char* bytes, std::size_t count);
