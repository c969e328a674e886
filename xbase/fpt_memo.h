#pragma once
// FptMemo: the FoxPro memo file of a table (integers big-endian). A memo is written as a new run of
// blocks at the header's next free block; old blocks are never reused or moved, so a block number in a
// record stays valid for as long as the file lives (pack keeps the memo file as it is).
#include <cstdint>
#include <memory>
#include <string>

namespace xbase {

namespace fpt {
inline constexpr std::size_t kHeaderSize = 512;
inline constexpr std::size_t kNextFreeAt = 0;      // uint32 BE
inline constexpr std::size_t kBlockSizeAt = 6;     // uint16 BE
inline constexpr std::size_t kBlockHeaderSize = 8; // type (uint32 BE), length (uint32 BE)
inline constexpr std::uint32_t kTypeText = 1;
inline constexpr std::uint16_t kDefaultBlockSize = 64;
}  // namespace fpt

class FptMemo {
public:
    // Throws FormatError for a damaged header, DatabaseError when the file cannot be opened.
    static std::unique_ptr<FptMemo> open(const std::string& path, bool forWriting);
    // Replaces any file of that name by an empty memo file (next free block 8, block size 64).
    static std::unique_ptr<FptMemo> create(const std::string& path);

    ~FptMemo();
    FptMemo(const FptMemo&) = delete;
    FptMemo& operator=(const FptMemo&) = delete;

    const std::string& path() const { return path_; }
    std::uint32_t blockSize() const { return blockSize_; }

    // The data of the memo starting at `block`; block 0 is no memo (empty text). Throws FormatError
    // when the block lies outside the file.
    std::string read(std::uint32_t block);
    // Writes a text memo; returns its first block (0 for an empty text, which needs no block).
    std::uint32_t write(const std::string& data);

    void close();

private:
    FptMemo(std::string path, int fd, std::uint32_t nextFree, std::uint32_t blockSize);

    std::string path_;
    int fd_ = -1;
    std::uint32_t nextFree_;
    std::uint32_t blockSize_;
};

// The block number a memo field holds: ten ASCII digits (FoxPro) or four LE bytes (Visual FoxPro).
// Blanks are 0. Throws FormatError naming fileName for anything else.
std::uint32_t decodeMemoPointer(const char* field, int width, const std::string& fileName);
void encodeMemoPointer(char* field, int width, std::uint32_t block);   // FoxPro form; 0 as blanks

}  // namespace xbase
