#pragma once
// A whole compound index written afresh (reindex after pack or sort): the directory and every tag
// rebuilt bottom-up from sorted entries, each tag header carried over from the old file with only
// its root pointer changed.
#include <string>
#include <vector>

#include "xbase/cdx/tag_header.h"

namespace xbase::cdx {

struct TagContent {
    TagHeader header;                  // as read from the old file
    unsigned char pad = ' ';
    std::vector<NodeEntry> entries;    // sorted by (key, recno), FOR and UNIQUE applied
};

// Returns the new file's bytes; the directory header (page 0 and its pool) is taken from `file`.
std::string buildIndexImage(const CdxFile& file, const std::vector<TagContent>& tags);

}  // namespace xbase::cdx
