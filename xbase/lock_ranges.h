#pragma once
// The bytes FoxPro-family engines lock, in one place. They lock a virtual region far past any real
// data, so a lock never stops anyone from reading. Two schemes exist (header byte 0x40000000 with
// record bytes above it, or 0x7FFFFFFE counting down when a structural CDX exists); the whole-table
// range below covers both header bytes and every record byte of both schemes, so holding it excludes
// every FoxPro-family process (and Samba's SMB clients, whose locks Samba mirrors as fcntl locks).
#include <chrono>
#include <cstdint>

namespace xbase::locks {

inline constexpr std::int64_t kWholeTableStart = 0x40000000;
inline constexpr std::int64_t kWholeTableLength = 0x3FFFFFFF;   // through 0x7FFFFFFE

// A compound index (.CDX) serialises its changes on this one byte of its own file, far beyond its data.
inline constexpr std::int64_t kIndexByte = 0x7FFFFFFE;

// A refused lock is asked for again this often, as FoxPro's REPROCESS does, until it is granted.
inline constexpr std::chrono::milliseconds kRetryInterval{1000};

}  // namespace xbase::locks
