/*
 * Reads and appends memos in a FoxPro memo file and converts the block numbers stored in record
 * fields. open and create both yield an FptMemo holding the descriptor, block size and next free
 * block. read locates a memo at block × block size and checks it against the current file size.
 * write appends a padded run of blocks and then advances the next-free counter in the header.
 */
#include "xbase/fpt_memo.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <vector>

#include "errors/error.h"
#include "xbase/errors.h"
#include "xbase/posix_io.h"
#include "xbase/table_files.h"

namespace xbase {

namespace {

std::uint32_t readBE32(const std::uint8_t* p)
{
    // Big-endian: p[0] is the most significant byte.
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
           (static_cast<std::uint32_t>(p[2]) << 8) | p[3];
}

void writeBE32(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

}  // namespace

FptMemo::FptMemo(std::string path, int fd, std::uint32_t nextFree, std::uint32_t blockSize)
    : path_(std::move(path)), fd_(fd), nextFree_(nextFree), blockSize_(blockSize)
{
}

FptMemo::~FptMemo()
{
    if (fd_ >= 0) ::close(fd_);
}

std::unique_ptr<FptMemo> FptMemo::open(const std::string& path, bool forWriting)
{
    int fd = tableFiles().open(path, forWriting);
    if (fd < 0) throw DatabaseError(path + ": " + std::strerror(errno) + ".");
    try {
        std::uint8_t header[fpt::kHeaderSize];
        // Only 8 bytes are required: the next-free block at 0 and the block size at 6–7.
        if (io::readAt(fd, header, sizeof header, 0, path) < 8)
            throw FormatError(path + " is damaged: it is too short to hold a memo header.");
        std::uint32_t nextFree = readBE32(header + fpt::kNextFreeAt);
        std::uint32_t blockSize = (static_cast<std::uint32_t>(header[fpt::kBlockSizeAt]) << 8) |
                                  header[fpt::kBlockSizeAt + 1];
        // read multiplies by the block size and write divides by it, so zero cannot be accepted.
        if (blockSize == 0) throw FormatError(path + " is damaged: its memo block size is 0.");
        return std::unique_ptr<FptMemo>(new FptMemo(path, fd, nextFree, blockSize));
    } catch (...) {
        ::close(fd);
        throw;
    }
}

std::unique_ptr<FptMemo> FptMemo::create(const std::string& path)
{
    int fd = tableFiles().create(path);
    if (fd < 0) throw DatabaseError(path + ": " + std::strerror(errno) + ".");
    try {
        std::uint8_t header[fpt::kHeaderSize] = {};
        // 512 / 64 = 8, so blocks 0–7 are the header and the first memo starts at block 8.
        std::uint32_t first = fpt::kHeaderSize / fpt::kDefaultBlockSize;
        writeBE32(header + fpt::kNextFreeAt, first);
        header[fpt::kBlockSizeAt] = fpt::kDefaultBlockSize >> 8;
        header[fpt::kBlockSizeAt + 1] = fpt::kDefaultBlockSize & 0xFF;
        io::writeAt(fd, header, sizeof header, 0, path);
        return std::unique_ptr<FptMemo>(new FptMemo(path, fd, first, fpt::kDefaultBlockSize));
    } catch (...) {
        ::close(fd);
        throw;
    }
}

std::string FptMemo::read(std::uint32_t block)
{
    if (block == 0) return {};
    std::uint64_t offset = static_cast<std::uint64_t>(block) * blockSize_;
    std::uint64_t size = io::fileSize(fd_, path_);
    std::uint8_t head[fpt::kBlockHeaderSize];
    // A block below the header, such as block 1 at 64 bytes, is refused as well as one whose
    // 8-byte block header passes the end of the file.
    if (offset < fpt::kHeaderSize || offset + sizeof head > size)
        throw FormatError(path_ + " is damaged: memo block " + std::to_string(block) + " lies outside the file.");
    io::readExactly(fd_, head, sizeof head, offset, path_);
    std::uint32_t length = readBE32(head + 4);
    // The earlier check guarantees that size - offset - 8 is not negative, so the comparison
    // cannot wrap.
    if (length > size - offset - sizeof head)
        throw FormatError(path_ + " is damaged: the memo at block " + std::to_string(block) +
                          " runs past the end of the file.");
    std::string data(length, '\0');
    io::readExactly(fd_, data.data(), length, offset + sizeof head, path_);
    return data;
}

std::uint32_t FptMemo::write(const std::string& data)
{
    if (data.empty()) return 0;
    if (data.size() > UINT32_MAX - fpt::kBlockHeaderSize) throw DatabaseError(path_ + ": the memo is too long.");
    std::uint64_t bytes = fpt::kBlockHeaderSize + data.size();
    // Rounds up to whole blocks: a 100-byte text needs 108 bytes, which is 2 blocks of 64, written
    // as a 128-byte run.
    std::uint64_t blocks = (bytes + blockSize_ - 1) / blockSize_;
    if (nextFree_ + blocks > UINT32_MAX) throw DatabaseError(path_ + ": the memo file is full.");
    // The header may have moved on since we read it if another process wrote a memo.
    std::uint8_t header[8];
    io::readExactly(fd_, header, sizeof header, 0, path_);
    // Taking the larger of the two values never moves allocation back onto blocks someone already
    // used.
    nextFree_ = std::max(nextFree_, readBE32(header + fpt::kNextFreeAt));

    std::vector<std::uint8_t> run(blocks * blockSize_, 0);   // padded to whole blocks
    writeBE32(run.data(), fpt::kTypeText);
    writeBE32(run.data() + 4, static_cast<std::uint32_t>(data.size()));
    std::memcpy(run.data() + fpt::kBlockHeaderSize, data.data(), data.size());
    std::uint32_t block = nextFree_;
    io::writeAt(fd_, run.data(), run.size(), static_cast<std::uint64_t>(block) * blockSize_, path_);
    nextFree_ = block + static_cast<std::uint32_t>(blocks);
    std::uint8_t next[4];
    writeBE32(next, nextFree_);
    // The header's counter is advanced only after the run itself has been written.
    io::writeAt(fd_, next, sizeof next, fpt::kNextFreeAt, path_);
    return block;
}

void FptMemo::close()
{
    if (fd_ < 0) return;
    int fd = fd_;
    // fd_ is cleared before closing, so the destructor never closes the descriptor a second time,
    // even when this throws.
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR)
        throw IoError(path_ + ": closing failed: " + std::strerror(errno) + ".");
}

std::uint32_t decodeMemoPointer(const char* field, int width, const std::string& fileName)
{
    // Width 4 is the Visual FoxPro form: a little-endian binary block number.
    if (width == 4) {
        const auto* p = reinterpret_cast<const std::uint8_t*>(field);
        return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
    }
    std::uint64_t value = 0;
    bool digits = false;
    for (int i = 0; i < width; ++i) {
        char c = field[i];
        // Only leading blanks are skipped. After the first digit, a blank fails the digit test and
        // throws, so digits must be right-aligned and an all-blank field gives 0.
        if (c == ' ' && !digits) continue;
        // Refusing any value above UINT32_MAX / 10 before multiplying keeps the result below 2^36,
        // so the 64-bit value cannot overflow.
        if (c < '0' || c > '9' || value > UINT32_MAX / 10)
            throw FormatError(fileName + " is damaged: a memo field holds \"" + std::string(field, width) + "\".");
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
        digits = true;
    }
    // "4294967296" passes the per-digit test (429496729 is not above the limit) but ends above
    // UINT32_MAX, so it is caught here.
    if (value > UINT32_MAX) throw FormatError(fileName + " is damaged: a memo block number is too large.");
    return static_cast<std::uint32_t>(value);
}

void encodeMemoPointer(char* field, int width, std::uint32_t block)
{
    std::memset(field, ' ', width);
    if (block == 0) return;
    std::string digits = std::to_string(block);
    if (static_cast<int>(digits.size()) > width)
        throw DatabaseError("The memo block number " + digits + " does not fit its field.");
    // The digits are right-aligned: block 42 in width 10 becomes eight blanks followed by "42".
    std::memcpy(field + width - digits.size(), digits.data(), digits.size());
}

}  // namespace xbase
