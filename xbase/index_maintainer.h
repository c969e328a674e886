#pragma once
// What a table tells its production index (the CDX of the same name) about each change.
// The table calls checkWritable() before it writes anything, so an index that cannot be kept true
// refuses the change (DatabaseError naming table, tag and reason) while the table is still untouched.
#include <cstdint>
#include <functional>

namespace xbase {

// Visits every record of a table in record-number order: (recno from 1, record buffer incl. flag).
using RecordVisitor = std::function<void(std::uint32_t, const char*)>;
using RecordSource = std::function<void(const RecordVisitor&)>;

class IndexMaintainer {
public:
    virtual ~IndexMaintainer() = default;
    virtual void checkWritable() = 0;
    virtual void recordAppended(std::uint32_t recno, const char* record) = 0;
    virtual void recordChanged(std::uint32_t recno, const char* before, const char* after) = 0;
    virtual void rebuild(const RecordSource& records) = 0;   // after pack, sort, or many changes
    virtual void close() = 0;
};

}  // namespace xbase
