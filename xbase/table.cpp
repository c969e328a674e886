/*
 * Keeps one record of a DBF table in a buffer and turns navigation, edits and appends into record
 * writes, memo writes and index notices. Every move first calls commit(), so a changed buffer is
 * written only when the position leaves it, on flush() or on close(). Before a write the
 * production index is asked through checkWritable(); after it, recordChanged() or recordAppended()
 * tells it what happened. deferIndexMaintenance() stops those notices until rebuildIndex() feeds
 * every record to the maintainer, which reindex(), pack() and close() do. Locking re-reads the
 * record count, so records other processes appended or packed away are seen.
 */
#include "xbase/table.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>

#include "errors/error.h"
#include "text/ascii.h"
#include "xbase/companion_file.h"
#include "xbase/dbf_file.h"
#include "xbase/file_lock.h"
#include "xbase/errors.h"
#include "xbase/fpt_memo.h"

namespace xbase {

namespace {

bool isMemoType(char type) { return type == 'M' || type == 'G' || type == 'P' || type == 'W'; }

bool hasMemoField(const RecordLayout& layout)
{
    return std::any_of(layout.begin(), layout.end(), [](const FieldInfo& f) { return isMemoType(f.type); });
}

}  // namespace

// Upper-cased names are built once here so fieldIndex can match without allocating. Looking for
// equal neighbours in a sorted copy tells whether two names differ only in case, e.g. "Name" and
// "NAME" make namesDistinctIgnoringCase_ false, and fieldIndex then skips its exact-match pass.
Table::Table(std::unique_ptr<DbfFile> dbf)
    : dbf_(std::move(dbf)), layout_(&dbf_->layout()), record_(dbf_->recordLength(), ' ')
{
    for (const FieldInfo& f : *layout_) {
        upperNames_.push_back(f.name);
        for (char& c : upperNames_.back()) c = asciiUpper(c);
    }
    std::vector<std::string> sorted = upperNames_;
    std::sort(sorted.begin(), sorted.end());
    namesDistinctIgnoringCase_ = std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end();
    hasProductionIndex_ = (dbf_->structure().header.tableFlags & dbf::kHasProductionIndex) != 0;
    // Only the header flag decides; cdxPath_ stays empty when it is off.
    if (hasProductionIndex_) cdxPath_ = companionPath(dbf_->path(), "CDX");
}

Table::~Table()
{
    // After close() dbf_ is null, so destroying a closed table does nothing.
    if (!dbf_) return;
    try {
        close();
    } catch (const std::exception& e) {
        // A destructor cannot pass the error on; say so rather than lose it silently.
        std::fprintf(stderr, "%s\n", e.what());
    }
}

std::unique_ptr<Table> Table::open(const std::string& hostPath, ProductionIndexOpener openIndex)
{
    std::unique_ptr<Table> table(new Table(DbfFile::open(hostPath)));
    // The memo file is opened before the index opener runs, so the opener is handed a table whose
    // memos are already open.
    table->openMemo(false);
    if (table->hasProductionIndex_) {
        if (openIndex)
            table->maintainer_ = openIndex(*table, table->cdxPath_);
        else
            table->indexWithoutOpener_ = true;
    }
    // Positions on record 1, or at the end when the table is empty, and loads the buffer.
    table->top();
    return table;
}

std::unique_ptr<Table> Table::create(const std::string& hostPath, const std::vector<FieldInfo>& fields)
{
    std::unique_ptr<Table> table(new Table(DbfFile::create(hostPath, fields)));
    table->openMemo(true);
    table->top();
    return table;
}

void Table::openMemo(bool creating)
{
    if (!hasMemoField(dbf_->layout()) || !dbf_->version().fptMemo) return;
    std::string path = companionPath(dbf_->path(), "FPT");
    if (creating) {
        memo_ = FptMemo::create(path);
        return;
    }
    if (!fileExists(path)) throw FormatError(dbf_->path() + " cannot be used: its memo file " + path + " is missing.");
    memo_ = FptMemo::open(path, dbf_->writable());
}

void Table::close()
{
    if (!dbf_) return;
    // Each step runs even if an earlier one threw. Only the first failure is kept, and it is
    // rethrown after every file has been let go.
    std::exception_ptr failure;
    auto attempt = [&](auto&& step) {
        try {
            step();
        } catch (...) {
            if (!failure) failure = std::current_exception();
        }
    };
    attempt([&] { commit(); });
    // The deferred rebuild comes after commit(), so it includes the last pending record, and
    // before the files close.
    if (maintainer_ && indexDeferred_) attempt([&] { rebuildIndex(); });   // never left behind the table
    attempt([&] { dbf_->close(); });
    if (memo_) attempt([&] { memo_->close(); });
    if (maintainer_) attempt([&] { maintainer_->close(); });
    dbf_.reset();   // the descriptor goes, and the kernel drops our lock with it
    memo_.reset();
    maintainer_.reset();
    locked_ = false;
    if (failure) std::rethrow_exception(failure);
}

const std::string& Table::path() const { return dbf_->path(); }
bool Table::writable() const { return dbf_->writable() && !indexWithoutOpener_; }
long Table::recordCount() const { return static_cast<long>(dbf_->recordCount()); }

int Table::fieldIndex(const std::string& name) const
{
    // Called on every field access by name, so it neither copies nor allocates. Callers almost always
    // spell names as stored: that exact match is tried first, which finds the same field as the
    // case-blind search whenever no two names differ only in case (checked when the table opened).
    std::size_t length = name.size();
    while (length > 0 && name[length - 1] == ' ') --length;
    const RecordLayout& fields = *layout_;
    if (namesDistinctIgnoringCase_)
        for (std::size_t i = 0; i < fields.size(); ++i) {
            // A byte loop: names are a few characters, and a call to memcmp cost more than the compare.
            const std::string& candidate = fields[i].name;
            if (candidate.size() != length) continue;
            std::size_t k = 0;
            while (k < length && candidate[k] == name[k]) ++k;
            if (k == length) return static_cast<int>(i);
        }
    char wanted[64];
    if (length >= sizeof wanted) return -1;   // longer than any field name
    for (std::size_t k = 0; k < length; ++k) wanted[k] = asciiUpper(name[k]);
    for (std::size_t i = 0; i < upperNames_.size(); ++i) {
        const std::string& candidate = upperNames_[i];
        if (candidate.size() != length) continue;
        std::size_t k = 0;
        while (k < length && candidate[k] == wanted[k]) ++k;
        if (k == length) return static_cast<int>(i);
    }
    return -1;
}

void Table::requireWritable() const
{
    if (!dbf_->writable()) throw DatabaseError(dbf_->readOnlyReason());
    if (indexWithoutOpener_)
        throw DatabaseError(dbf_->path() + " has a production index that is not kept by this opening; not changed.");
}

void Table::checkIndex()
{
    if (maintainer_) maintainer_->checkWritable();
}

void Table::load()
{
    // Off a record (at the end, or on a record number another process packed away) the buffer
    // holds blanks.
    if (!onRecord()) {
        std::fill(record_.begin(), record_.end(), ' ');
        return;
    }
    std::memcpy(record_.data(), dbf_->record(static_cast<std::uint32_t>(recno_)), record_.size());
}

void Table::commit()
{
    if (appending_) {   // moving away abandons an append that was started
        appending_ = false;
        changed_ = false;
        return;
    }
    if (!changed_) return;
    if (!onRecord()) {   // nothing there to write back to
        changed_ = false;
        return;
    }
    requireWritable();
    // False when the index is absent or deferred: then the record is written with no check and no
    // notice.
    const bool maintaining = maintainingIndex();
    try {
        if (maintaining) checkIndex();
    } catch (...) {
        // The index refused the change: drop it, or every later move would try it again.
        changed_ = false;
        load();
        throw;
    }
    auto recno = static_cast<std::uint32_t>(recno_);
    // The old bytes are copied before writeRecord overwrites them, so recordChanged can be given
    // both versions.
    std::vector<char> before;
    if (maintaining) {
        const char* old = dbf_->record(recno);
        before.assign(old, old + record_.size());
    }
    dbf_->writeRecord(recno, record_.data());
    // Cleared before the notice: if recordChanged throws, the record is already written and no
    // later move writes it again.
    changed_ = false;
    if (maintaining) maintainer_->recordChanged(recno, before.data(), record_.data());
}

void Table::moveToEnd()
{
    // At the end recno_ is recordCount() + 1, e.g. 6 for a five-record table.
    recno_ = recordCount() + 1;
    eof_ = true;
    bof_ = false;
    std::fill(record_.begin(), record_.end(), ' ');
}

void Table::moveToEndOfEmpty()
{
    moveToEnd();
    bof_ = true;   // with no records, the end is the top as well
}

void Table::settleOn(long recno)
{
    recno_ = recno;
    eof_ = bof_ = false;
    load();
}

void Table::top()
{
    commit();
    if (recordCount() == 0) moveToEndOfEmpty();
    else settleOn(1);
}

void Table::bottom()
{
    commit();
    if (recordCount() == 0) moveToEndOfEmpty();
    else settleOn(recordCount());
}

int Table::skip(long n)
{
    commit();
    long count = recordCount();
    if (count == 0) {
        moveToEndOfEmpty();
        // With no records the direction alone picks the code: skip(1) gives kAtEnd, skip(-1)
        // kAtTop, skip(0) kMoved.
        return n > 0 ? kAtEnd : n < 0 ? kAtTop : kMoved;
    }
    if (n == 0) {
        // skip(0) reloads the buffer from the file; commit() above has already written any change.
        load();
        return kMoved;
    }
    // From the end recno_ is count + 1, so with 5 records skip(-1) reaches record 5, and skip(-6)
    // gives 0, which lands on record 1 with kAtTop.
    long target = recno_ + n;
    if (target > count) {
        moveToEnd();
        return kAtEnd;
    }
    if (target < 1) {
        settleOn(1);
        // Set after settleOn, which clears it.
        bof_ = true;
        return kAtTop;
    }
    settleOn(target);
    return kMoved;
}

int Table::go(long recno)
{
    commit();
    // Out of range is not an error: go(0) and go(count + 1) both leave the table at the end with
    // kAtEnd.
    if (recno < 1 || recno > recordCount()) {
        moveToEnd();
        return kAtEnd;
    }
    settleOn(recno);
    return kMoved;
}

bool Table::skipUntil(const std::function<bool(const char* record)>& match)
{
    commit();
    const long count = recordCount();
    // Records are tested straight from the file without loading the buffer. From the end the loop
    // starts past count and runs no times.
    for (long r = eof_ ? count + 1 : recno_ + 1; r <= count; ++r) {
        if (match(dbf_->record(static_cast<std::uint32_t>(r)))) {
            settleOn(r);
            return true;
        }
    }
    moveToEnd();
    return false;
}

void Table::setChanged()
{
    // Throws before the caller's edit, so a read-only table never gets a buffer marked changed.
    requireWritable();
    changed_ = true;
}

void Table::deleteRecord()
{
    setChanged();
    record_[0] = '*';
}

void Table::recall()
{
    setChanged();
    record_[0] = ' ';
}

void Table::blank()
{
    setChanged();
    std::fill(record_.begin(), record_.end(), ' ');
}

void Table::appendBlank()
{
    commit();
    requireWritable();
    // The index is asked before the file grows, so a refusal leaves the table untouched.
    if (maintainingIndex()) checkIndex();
    std::fill(record_.begin(), record_.end(), ' ');
    writeAppended();
}

void Table::appendStart()
{
    commit();
    requireWritable();
    // A memo block belongs to one record: the new record starts without the old one's memos.
    for (const FieldInfo& f : dbf_->layout())
        if (isMemoType(f.type)) std::fill_n(record_.begin() + f.offset, f.length, ' ');
    // While appending_ is set, the next commit() drops the buffer instead of writing it over the
    // current record.
    appending_ = true;
    changed_ = false;
}

void Table::append()
{
    requireWritable();
    if (maintainingIndex()) checkIndex();
    writeAppended();
}

void Table::writeAppended()
{
    auto recno = dbf_->appendRecord(record_.data());
    recno_ = recno;
    eof_ = bof_ = false;
    // The buffer now matches the new record on disk, so nothing is pending.
    changed_ = appending_ = false;
    // The notice follows the write, so the maintainer is only told of records that exist.
    if (maintainingIndex()) maintainer_->recordAppended(recno, record_.data());
}

std::string Table::memo(int fieldIndex) const
{
    const FieldInfo& f = dbf_->layout().at(static_cast<std::size_t>(fieldIndex));
    if (!isMemoType(f.type)) throw DatabaseError(f.name + " is not a memo field.");
    if (!memo_) throw DatabaseError(dbf_->path() + ": the memos of a " + dbf_->version().what + " are not read.");
    // The pointer comes from the buffer, so a memo set but not yet committed reads back at once.
    return memo_->read(decodeMemoPointer(record_.data() + f.offset, f.length, dbf_->path()));
}

void Table::setMemo(int fieldIndex, const std::string& text)
{
    const FieldInfo& f = dbf_->layout().at(static_cast<std::size_t>(fieldIndex));
    if (!isMemoType(f.type)) throw DatabaseError(f.name + " is not a memo field.");
    requireWritable();
    if (!memo_) throw DatabaseError(dbf_->path() + " has no memo file.");
    // The text goes into the memo file now; only its block pointer waits in the buffer for
    // commit().
    std::uint32_t block = memo_->write(text);
    encodeMemoPointer(record_.data() + f.offset, f.length, block);
    changed_ = true;
}

void Table::forEachRecord(const RecordVisitor& visit)
{
    forEachRecord(visit, 1, dbf_->recordCount());
}

void Table::forEachRecord(const RecordVisitor& visit, std::uint32_t first, std::uint32_t last)
{
    commit();
    dbf_->flush();
    // first is raised to 1 and last is cut to the count, so (0, 99) over 5 records visits 1 to 5,
    // and first > last visits none.
    for (std::uint32_t r = std::max<std::uint32_t>(first, 1); r <= std::min(last, dbf_->recordCount()); ++r)
        visit(r, dbf_->record(r));
}

void Table::pack()
{
    commit();
    requireWritable();
    // Asked before the pack, so a refusing index leaves every record where it was.
    checkIndex();
    dbf_->pack();
    // The remaining records move during the pack, so the index is rebuilt from every record rather
    // than updated.
    if (maintainer_) rebuildIndex();
    // The old position may no longer exist after the pack.
    top();
}

void Table::reindex()
{
    commit();
    if (!maintainer_) return;
    checkIndex();
    rebuildIndex();
}

void Table::rebuildIndex()
{
    // Each pass calls forEachRecord, which commits and flushes first, so the rebuild sees the file
    // as it stands.
    maintainer_->rebuild([this](const RecordVisitor& visit) { forEachRecord(visit); });
    // Cleared only after the rebuild succeeds: if it throws, the index stays deferred and close()
    // tries again.
    indexDeferred_ = false;
}

void Table::deferIndexMaintenance()
{
    commit();
    if (!maintainer_) return;
    // Asked now, because once deferred neither commit() nor append() asks the index.
    checkIndex();
    indexDeferred_ = true;
}

void Table::flush()
{
    commit();
    dbf_->flush();
}

void Table::releaseBuffers()
{
    commit();
    dbf_->releaseWindow();
}

void Table::sync()
{
    commit();
    dbf_->sync();
}

void Table::lock()
{
    commit();
    lockWholeTable(dbf_->descriptor(), dbf_->path());
    locked_ = true;
    // The count is re-read only once the lock is held, so no other process can change it until
    // unlock().
    refreshAfterLock();
}

bool Table::tryLock()
{
    commit();
    if (!tryLockWholeTable(dbf_->descriptor(), dbf_->path())) return false;
    locked_ = true;
    refreshAfterLock();
    return true;
}

void Table::refreshAfterLock()
{
    // Picks up records other processes appended; a position past the new end moves to the end.
    dbf_->refreshRecordCount();
    // Another process may have packed the table meanwhile: a position past its end is the end.
    if (eof_ || recno_ > recordCount()) moveToEnd();
    else load();
}

void Table::unlock()
{
    flush();   // others must see our changes once they can lock
    unlockWholeTable(dbf_->descriptor(), dbf_->path());
    locked_ = false;
}

void Table::setIndexMaintainer(std::unique_ptr<IndexMaintainer> maintainer)
{
    maintainer_ = std::move(maintainer);
    // Clears the refusal even when maintainer is null: changes are then allowed with no index
    // kept.
    indexWithoutOpener_ = false;
}

}  // namespace xbase
