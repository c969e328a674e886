/*
 * Wraps pread, pwrite, ftruncate and fstat so that each call either finishes the whole transfer or
 * throws. An interruption (EINTR) is retried, and a short transfer carries on from where it
 * stopped. Any other failure becomes an IoError carrying the file name, the step and the system's
 * text. readExactly builds on readAt and turns an early end of file into a FormatError.
 */
#include "xbase/posix_io.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "errors/error.h"
#include "xbase/errors.h"

namespace xbase::io {

namespace {

[[noreturn]] void fail(const std::string& fileName, const char* what)
{
    // errno is read here, as the failed call left it, since nothing runs in between.
    throw IoError(fileName + ": " + what + " failed: " + std::strerror(errno) + ".");
}

}  // namespace

std::size_t readAt(int fd, void* buffer, std::size_t n, std::uint64_t offset, const std::string& fileName)
{
    auto* p = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < n) {
        ssize_t got = ::pread(fd, p + done, n - done, static_cast<off_t>(offset + done));
        if (got < 0) {
            if (errno == EINTR) continue;
            fail(fileName, "reading");
        }
        // End of file: the count so far is returned, so a result below n means the file ended
        // rather than failed.
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

void readExactly(int fd, void* buffer, std::size_t n, std::uint64_t offset, const std::string& fileName)
{
    if (readAt(fd, buffer, n, offset, fileName) != n)
        throw FormatError(fileName + " is damaged: it ends before the data its header describes.");
}

void writeAt(int fd, const void* buffer, std::size_t n, std::uint64_t offset, const std::string& fileName)
{
    const auto* p = static_cast<const char*>(buffer);
    std::size_t done = 0;
    while (done < n) {
        ssize_t put = ::pwrite(fd, p + done, n - done, static_cast<off_t>(offset + done));
        if (put < 0) {
            if (errno == EINTR) continue;
            fail(fileName, "writing");
        }
        done += static_cast<std::size_t>(put);
    }
}

void truncateTo(int fd, std::uint64_t size, const std::string& fileName)
{
    // Retried only while interrupted; any other failure throws.
    while (::ftruncate(fd, static_cast<off_t>(size)) != 0)
        if (errno != EINTR) fail(fileName, "truncating");
}

std::uint64_t fileSize(int fd, const std::string& fileName)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0) fail(fileName, "reading the size");
    return static_cast<std::uint64_t>(st.st_size);
}

}  // namespace xbase::io
