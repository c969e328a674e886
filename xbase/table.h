#pragma once
// Table: one open DBF table with its memo file and, when one is attached, the maintainer of its
// production index. It keeps the current record in a buffer (deletion flag first); a changed buffer is
// written when the position moves, on flush() and on close(). Record numbers count from 1; after
// moving past the last record eof() is true and recordNumber() is recordCount() + 1.
// Every failure is thrown: FormatError for damaged or foreign files, DatabaseError otherwise.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "xbase/field_layout.h"
#include "xbase/index_maintainer.h"

namespace xbase {

class DbfFile;
class FptMemo;
class Table;

// Opens the production index (.CDX) of a table whose header says it has one: the index's
// maintainer, or null where this table's index is deliberately not kept (the CDX layer's opener
// returns null for a working copy, which is not a ".DBF", and when there is no index file).
using ProductionIndexOpener = std::unique_ptr<IndexMaintainer> (*)(Table& table, const std::string& cdxPath);

// What skip() returns.
inline constexpr int kMoved = 0;
inline constexpr int kAtTop = 2;      // tried to move before record 1: now on record 1
inline constexpr int kAtEnd = 3;      // moved past the last record: eof() is true

class Table {
public:
    // Opens a table (and its memo file). A table whose version this engine does not write opens
    // read-only: any change then throws DatabaseError saying why. A table whose header says it has a
    // production index gets its maintainer from openIndex; opened without an opener it can be read,
    // but refuses every change (writable() is false) until setIndexMaintainer() is called, rather
    // than leave the index stale.
    static std::unique_ptr<Table> open(const std::string& hostPath, ProductionIndexOpener openIndex = nullptr);
    // Creates an empty FoxPro 2.x table (and an empty memo file when a field is a memo), replacing any
    // files of those names, and opens it. D, L and M widths are fixed at 8, 1 and 10.
    static std::unique_ptr<Table> create(const std::string& hostPath, const std::vector<FieldInfo>& fields);

    ~Table();                                  // writes what is pending (close() reports failures; this can't)
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    // Writes the pending record and the header, closes the index maintainer and the files.
    void close();

    const std::string& path() const;
    const RecordLayout& layout() const { return *layout_; }
    // Index of the field, matched ignoring ASCII case and trailing blanks; -1 when there is none.
    int fieldIndex(const std::string& name) const;
    bool writable() const;

    // Navigation in record-number order; deleted records are not skipped.
    void top();
    void bottom();
    int skip(long n = 1);                      // kMoved, kAtTop or kAtEnd
    int go(long recno);                        // outside 1..recordCount(): end of file, returns kAtEnd
    // As skip(1) until `match` (given each record's bytes, flag first) is true or the end is reached,
    // but records are looked at where they lie: only the one found becomes the current record.
    // True when one was found.
    bool skipUntil(const std::function<bool(const char* record)>& match);
    bool eof() const { return eof_; }
    bool bof() const { return bof_; }
    long recordNumber() const { return recno_; }
    long recordCount() const;

    // The current record: flag byte then the fields. At end of file it holds blanks.
    char* recordBuffer() { return record_.data(); }
    const char* recordBuffer() const { return record_.data(); }
    int recordWidth() const { return static_cast<int>(record_.size()); }

    void setChanged();                         // throws at once when the table cannot be written
    bool changed() const { return changed_; }
    void deleteRecord();
    void recall();
    // Only the deletion mark deletes: a damaged flag byte leaves the record (and its file) alone.
    bool isDeleted() const { return record_[0] == '*'; }
    void blank();

    void appendBlank();                        // adds a blank record at the end and goes to it
    void appendStart();                        // keeps the buffer (memo fields cleared) for append()
    void append();                             // writes the buffer as a new last record and goes to it

    // Memo fields of the current record.
    std::string memo(int fieldIndex) const;
    void setMemo(int fieldIndex, const std::string& text);

    void pack();                               // removes deleted records, rebuilds the index; goes to the top
    void reindex();                            // rebuilds the production index, if one is maintained
    // Many records are about to change at once (a sort, an insertion that shifts the records behind
    // it): the index refuses now if it cannot be kept, is then left alone while they change, and is
    // rebuilt from every record by the next reindex(), pack() or close(). One rebuild instead of an
    // update per record, each of which locks, re-reads and rewrites the index.
    void deferIndexMaintenance();
    void flush();
    // Flushes and gives back the memory of the records read ahead: for a table that stays open idle
    // (one of hundreds of working copies) after a scan of all its records.
    void releaseBuffers();
    void sync();                               // flush, then wait until the table's data is on the disk

    // The whole-table lock (FoxPro range). lock() waits until it is granted and then takes the record
    // count from the file again, since another process may have appended meanwhile.
    void lock();
    bool tryLock();
    void unlock();
    bool locked() const { return locked_; }

    // The production index: the header flag says whether there is one; a maintainer is attached by
    // the opener given to open(), or by the caller (which then answers for the index, even with null).
    bool hasProductionIndex() const { return hasProductionIndex_; }
    void setIndexMaintainer(std::unique_ptr<IndexMaintainer> maintainer);
    IndexMaintainer* indexMaintainer() const { return maintainer_.get(); }

    // Every record in record-number order, pending changes included (for index rebuilds); or those
    // from `first` to `last` that exist.
    void forEachRecord(const RecordVisitor& visit);
    void forEachRecord(const RecordVisitor& visit, std::uint32_t first, std::uint32_t last);

private:
    explicit Table(std::unique_ptr<DbfFile> dbf);
    void openMemo(bool creating);
    void commit();                             // write the buffer back if it changed
    void load();                               // fill the buffer from the current position
    // The position names a record of the file (not the end, nor one another process packed away).
    bool onRecord() const { return !eof_ && recno_ >= 1 && recno_ <= recordCount(); }
    void moveToEnd();
    void moveToEndOfEmpty();
    void settleOn(long recno);                 // 1..recordCount(): the current record, loaded
    void writeAppended();                      // the buffer as a new last record, made current
    void refreshAfterLock();                   // the count on disk again, and the position kept true
    void requireWritable() const;
    void checkIndex();
    bool maintainingIndex() const { return maintainer_ && !indexDeferred_; }
    void rebuildIndex();

    std::unique_ptr<DbfFile> dbf_;
    const RecordLayout* layout_;               // dbf_'s, which never changes while the table is open
    std::vector<std::string> upperNames_;      // field names upper-cased, for fieldIndex
    bool namesDistinctIgnoringCase_ = true;
    std::unique_ptr<FptMemo> memo_;
    std::unique_ptr<IndexMaintainer> maintainer_;
    std::vector<char> record_;
    long recno_ = 1;
    bool eof_ = true;
    bool bof_ = true;
    bool changed_ = false;
    bool appending_ = false;
    bool locked_ = false;
    bool hasProductionIndex_ = false;
    bool indexWithoutOpener_ = false;          // flagged, opened without an opener: changes refused
    bool indexDeferred_ = false;               // changes since deferIndexMaintenance() not yet in the index
    std::string cdxPath_;
};

}  // namespace xbase
