#pragma once
// The layout of one field inside a record buffer, shared by the table layer and the index layer.
#include <string>
#include <vector>

namespace xbase {

struct FieldInfo {
    std::string name;   // upper case as stored, without padding
    char type;          // as stored: C N F D L M (and the foreign types a reader may meet)
    int offset;         // from the start of the record buffer; the deletion flag is byte 0
    int length;
    int decimals;
};

using RecordLayout = std::vector<FieldInfo>;

}  // namespace xbase
