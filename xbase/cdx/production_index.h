#pragma once
// The production index of a table: the .CDX of the same base name beside the table, opened with it
// and kept true by every change. Only a table whose own file name ends in ".DBF" opens one. A
// working copy (FE000123.$$$, a byte copy of FE000123.DBF) would otherwise find the list's index by
// the base-name rule and change it through edits that may yet be thrown away; when such a copy is
// put in place of its list, the list's index is rebuilt from the final records instead.
#include <memory>
#include <string>

#include "xbase/index_maintainer.h"

namespace xbase {
class Table;
}

namespace xbase::cdx {

// The opener to hand to Table::open for tables whose production index is kept true: the maintainer of the table's index at cdxPath, or null when the
// table is not a ".DBF" or the index file does not exist. Problems of the index itself do not fail
// the open; they make the maintainer's checkWritable() refuse every change.
std::unique_ptr<IndexMaintainer> openForTable(Table& table, const std::string& cdxPath);

// After a working copy has been put in place of its list (renamed to the .DBF name), or a list has
// been rewritten from a copied structure: when a .CDX of the table's base name lies beside it,
// rebuild every tag bottom-up from the table's records, then set the table's header flag (byte 28,
// bit 0x01) if a rewrite had lost it. The flag comes last so that no reader ever follows it to an
// index that does not match. The table must not be open elsewhere in this process. Throws
// DatabaseError naming the table, and the tag where one is at fault, when the index cannot be
// rebuilt exactly; the index file and the flag are then left as they were.
void rebuildProductionIndex(const std::string& tablePath);

}  // namespace xbase::cdx
