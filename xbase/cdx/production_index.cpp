/*
 * Opens and rebuilds a table's production index. openForTable builds a CdxMaintainer whose record
 * source walks the table, then has it check sample keys against records it fetches by number.
 * rebuildProductionIndex opens the table itself, attaches an unchecked maintainer, reindexes,
 * closes the table, and only then sets the header flag. Both return without effect, or with no
 * maintainer, for a path without a .dbf extension or when the .CDX file is absent.
 */
#include "xbase/cdx/production_index.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include "errors/error.h"
#include "xbase/cdx/cdx_maintainer.h"
#include "xbase/companion_file.h"
#include "xbase/table.h"
#include "xbase/table_files.h"

namespace xbase::cdx {
namespace {

constexpr off_t tableFlagsAt = 28;
constexpr unsigned char hasProductionIndex = 0x01;

// True only when the last dot comes after the last slash and the text from it is ".dbf" in any
// case. "/data.v2/LIST" is false because its dot belongs to a directory name, and "FE000123.$$$"
// is false.
bool hasDbfExtension(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    return dot != std::string::npos && (slash == std::string::npos || dot > slash) &&
           ::strcasecmp(path.c_str() + dot, ".dbf") == 0;
}

// The record source captures the table by reference, so the maintainer must not outlive the table
// it was built for.
std::unique_ptr<CdxMaintainer> maintainerFor(Table& table, const std::string& cdxPath) {
    return std::make_unique<CdxMaintainer>(table.path(), cdxPath, table.layout(),
                                           [&table](const RecordVisitor& visit) { table.forEachRecord(visit); });
}

void setProductionIndexFlag(const std::string& tablePath) {
    const int fd = tableFiles().open(tablePath, true);
    if (fd < 0) throw DatabaseError(tablePath + " cannot be opened: " + std::strerror(errno));
    unsigned char flags = 0;
    // The flag byte is read first and written back only when the bit is missing, so a table that
    // is already flagged is never written.
    bool ok = ::pread(fd, &flags, 1, tableFlagsAt) == 1;
    if (ok && !(flags & hasProductionIndex)) {
        flags |= hasProductionIndex;
        ok = ::pwrite(fd, &flags, 1, tableFlagsAt) == 1;
    }
    // errno is saved before close(), which may change it, so the message names the read or write
    // failure.
    const int error = errno;
    ::close(fd);
    if (!ok) throw DatabaseError(tablePath + " cannot be written: " + std::strerror(error));
}

}  // namespace

std::unique_ptr<IndexMaintainer> openForTable(Table& table, const std::string& cdxPath) {
    if (!hasDbfExtension(table.path()) || !fileExists(cdxPath)) return nullptr;
    auto maintainer = maintainerFor(table, cdxPath);
    // Runs before the table has a current record, so moving it here disturbs nothing.
    maintainer->verifySampleKeys(
        [&table](std::uint32_t recno) {
            table.go(long(recno));
            return std::string(table.recordBuffer(), size_t(table.recordWidth()));
        },
        std::uint32_t(table.recordCount()));
    return maintainer;
}

void rebuildProductionIndex(const std::string& tablePath) {
    if (!hasDbfExtension(tablePath)) return;
    const std::string cdxPath = companionPath(tablePath, "CDX");
    if (!fileExists(cdxPath)) return;
    std::unique_ptr<Table> table = Table::open(tablePath);
    // The keys stored now belong to the records the copy replaced: no sample check before rebuilding.
    table->setIndexMaintainer(maintainerFor(*table, cdxPath));
    table->reindex();
    const bool flagged = table->hasProductionIndex();
    table->close();
    if (!flagged) setProductionIndexFlag(tablePath);
}

}  // namespace xbase::cdx
