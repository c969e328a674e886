#include "data/database.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <strings.h>

#include "data/platform/host_path.h"
#include "errors/displayable.h"
#include "errors/error.h"
#include "xbase/cdx/production_index.h"
#include "xbase/errors.h"
#include "xbase/file_lock.h"
#include "xbase/sort_area.h"
#include "xbase/table.h"

namespace {

// Positive codes: the last open or create failed (the next one resets the code). The code says
// nothing about any other table: each table's own failures are reported by that table's operations.
constexpr int kOpenFailed = 1;
constexpr int kCreateFailed = 2;

constinit EngineContext defaultEngine;

const char* const kInvalidDatabase = "Attempt to access invalid database.";

}  // namespace

EngineContext* currentEngine() { return &defaultEngine; }

// ---- EngineContext ----

EngineContext::~EngineContext()
{
    for (xbase::Table* table : openTables_) {
        try {
            table->close();
        } catch (const std::exception& e) {
            // At exit nobody is left to catch this; the message must still reach the user.
            std::fprintf(stderr, "%s\n", e.what());
        }
        delete table;
    }
    openTables_.clear();
}

void EngineContext::registerTable(xbase::Table* table) { openTables_.push_back(table); }

void EngineContext::unregisterTable(xbase::Table* table)
{
    openTables_.erase(std::remove(openTables_.begin(), openTables_.end(), table), openTables_.end());
}

bool EngineContext::owns(const xbase::Table* table) const
{
    return std::find(openTables_.begin(), openTables_.end(), table) != openTables_.end();
}

// ---- Database: naming and structure ----

Database::Database(EngineContext* engine) : engine_(engine) {}

Database::Database(const std::string& name, EngineContext* engine) : engine_(engine) { setName(name); }

Database::~Database()
{
    // A table still open when its object goes (an error unwinding past the code that would have closed
    // it) is closed here, so that its lock and its pending record go with it, not at program exit. A
    // failure of this close is reported on standard error, as at exit: nobody is left to catch it.
    try {
        close();
    } catch (const DatabaseError& e) {
        std::fprintf(stderr, "%s\n", e.message().c_str());
    }
}

void Database::setName(const std::string& name)
{
    // Names come from fixed-width fields: trailing blanks pad them, but a blank inside belongs to the
    // path (a home directory "\srv\my bbs\"). Only the last component can lack its extension: a dot
    // in a directory name ("\srv\bbs.d\") says nothing about the table's.
    fileName_ = name.substr(0, name.find_last_not_of(' ') + 1);
    const std::size_t lastSeparator = fileName_.find_last_of("\\/");
    const std::size_t nameStart = lastSeparator == std::string::npos ? 0 : lastSeparator + 1;
    if (fileName_.find('.', nameStart) == std::string::npos) fileName_ += ".DBF";
}

void Database::addField(const std::string& name, char type, int length, int decimals)
{
    if (!pendingFields_) pendingFields_.emplace();
    pendingFields_->push_back(FieldDefinition{name, type, length, length == 0 ? 0 : decimals});
}

void Database::copyStructure(const Database& source)
{
    if (!source.tableHandle_) throw DatabaseError(kInvalidDatabase);
    std::vector<FieldDefinition> fields;
    for (const xbase::FieldInfo& f : source.tableHandle_->layout())
        fields.push_back(FieldDefinition{f.name, f.type, f.length, f.decimals});
    pendingFields_ = std::move(fields);
}

// ---- opening, creating, closing ----

namespace {

// The operation's own message ("<table> cannot be opened."), plus the reason when the file itself
// is at fault: a sysop needs to know that a list is damaged, not just that it did not open.
std::string failureMessage(const std::string& base, const DatabaseError& error)
{
    if (dynamic_cast<const xbase::FormatError*>(&error) || dynamic_cast<const xbase::DefinitionError*>(&error))
        return base + " " + displayable(error.message());
    return base;
}

}  // namespace

void Database::create()
{
    if (!pendingFields_) throw DatabaseError("No database structure has been created.");
    const std::string failed = displayable(fileName_) + " cannot be created.";
    close();   // a table of this object that is still open is replaced, not leaked
    std::vector<xbase::FieldInfo> fields;
    for (const FieldDefinition& d : *pendingFields_)
        fields.push_back(xbase::FieldInfo{d.name, d.type, 0, d.length, d.decimals});
    std::unique_ptr<xbase::Table> table;
    try {
        table = xbase::Table::create(toHostPath(fileName_), fields);
    } catch (const DatabaseError& e) {
        engine_->setErrorCode(kCreateFailed);
        throw DatabaseError(failureMessage(failed, e));
    }
    engine_->setErrorCode(0);
    tableHandle_ = table.release();
    engine_->registerTable(tableHandle_);
    pendingFields_.reset();
}

void Database::open()
{
    if (!tableHandle_) {
        if (fileName_.empty()) throw DatabaseError("Attempt to open a database without initializing filename.");
        const std::string failed = displayable(fileName_) + " cannot be opened.";
        std::unique_ptr<xbase::Table> table;
        try {
            // Every table opened through the engine keeps its production index true.
            table = xbase::Table::open(toHostPath(fileName_), &xbase::cdx::openForTable);
        } catch (const DatabaseError& e) {
            engine_->setErrorCode(kOpenFailed);
            throw DatabaseError(failureMessage(failed, e));
        }
        engine_->setErrorCode(0);
        tableHandle_ = table.release();
        engine_->registerTable(tableHandle_);
    }
    top();
}

void Database::close()
{
    if (!tableHandle_) return;
    xbase::Table* table = tableHandle_;
    tableHandle_ = nullptr;
    const bool failedBefore = failed_;
    failed_ = false;
    if (!engine_->owns(table)) return;   // the context has closed it already (program exit)
    engine_->unregisterTable(table);
    std::string reason;
    bool failedNow = false;
    try {
        table->close();   // writes what is pending, even after an earlier failure
    } catch (const DatabaseError& e) {
        failedNow = true;
        reason = " " + displayable(e.message());   // what went wrong in this close, for the sysop
    }
    delete table;
    // Only this close's own failure is reported, and not again when this table's files already failed
    // and that failure was reported where it happened: an owner unwinding from it closes the table.
    if (failedNow && !failedBefore) throw DatabaseError(displayable(fileName_) + " cannot be closed." + reason);
}

// ---- field access ----

DataField& Database::field(const std::string& name)
{
    if (!tableHandle_) throw DatabaseError(kInvalidDatabase);
    int index = tableHandle_->fieldIndex(name);
    if (index < 0) {
        fieldAccessor_.table_ = nullptr;
        fieldAccessor_.index_ = -1;
        throw DatabaseError::invalidField(name);
    }
    fieldAccessor_.table_ = this;
    fieldAccessor_.index_ = index;
    return fieldAccessor_;
}

// ---- engine calls ----

xbase::Table& Database::table() const
{
    if (!tableHandle_) throw DatabaseError(kInvalidDatabase);
    if (failed_) throw DatabaseError(displayable(fileName_) + ": not used again after an earlier failure of this table.");
    return *tableHandle_;
}

template <typename Operation>
auto Database::engineCall(Operation operation) const -> decltype(operation(std::declval<xbase::Table&>()))
{
    xbase::Table& t = table();
    try {
        return operation(t);
    } catch (const xbase::FormatError&) {
        failed_ = true;
        throw;
    } catch (const xbase::IoError&) {
        failed_ = true;
        throw;
    }
}

// ---- searching, sorting, inserting ----

namespace {

// The field's text as get(StripMode::both) gives it, compared where it lies in the record: a placement
// looks through a whole list, and copying every name out was most of the cost.
bool strippedEquals(const char* c, int width, const std::string& value, CaseCompare compare)
{
    std::size_t begin = 0, end = static_cast<std::size_t>(width);
    while (begin < end && c[begin] == ' ') ++begin;
    while (end > begin && c[end - 1] == ' ') --end;
    const std::size_t n = end - begin;
    if (n != value.size()) return false;
    // strncasecmp stops at a NUL in either text: a field holding a NUL compares as if it ended there.
    return compare == CaseCompare::exact ? std::memcmp(c + begin, value.data(), n) == 0
                                         : ::strncasecmp(c + begin, value.c_str(), n) == 0;
}

}  // namespace

bool Database::locate(const std::string& fieldName, const std::string& value, CaseCompare compare)
{
    DataField& accessor = field(fieldName);
    if (accessor.type() == 'D' && accessor.length() >= 8) {
        // get() reads a date as MM/DD/YY, the form the value is given in.
        std::string text;
        for (; !eof(); skip(1)) {
            accessor.get(text, StripMode::both);
            const bool equal =
                compare == CaseCompare::exact
                    ? text == value
                    : text.size() == value.size() && ::strncasecmp(text.c_str(), value.c_str(), text.size()) == 0;
            if (equal) return false;
        }
        return true;
    }
    if (eof()) return true;
    if (strippedEquals(accessor.contents(), accessor.length(), value, compare)) return false;
    // The records after the current one are compared where the table holds them.
    const std::size_t offset = static_cast<std::size_t>(accessor.contents() - recordBuffer());
    const int width = accessor.length();
    return !engineCall([&](xbase::Table& t) {
        return t.skipUntil([&](const char* record) { return strippedEquals(record + offset, width, value, compare); });
    });
}

void Database::sort(const std::string& fieldName, SortCompare compare)
{
    if (!tableHandle_) throw DatabaseError("Attempt to sort an invalid database.");
    DataField& key = field(fieldName);
    const int width = recordWidth();
    xbase::SortArea area(static_cast<std::size_t>(key.length()), static_cast<std::size_t>(width));
    if (compare) area.setCompare(compare);
    area.reserve(static_cast<std::size_t>(recordCount()));

    top();
    while (!eof()) {
        area.put(static_cast<std::uint32_t>(recordNumber()), key.contents(), recordBuffer());
        if (skip(1) != 0) break;
    }
    area.start();
    top();
    // The index is rebuilt once below; kept up to date record by record it would be rewritten for each.
    engineCall([](xbase::Table& t) { t.deferIndexMaintenance(); });
    std::uint32_t recno;
    const char* sortedKey;
    const char* data;
    // The n-th physical record receives the n-th record in key order; records in place stay untouched.
    while (area.next(recno, sortedKey, data)) {
        if (recordNumber() != static_cast<long>(recno)) {
            std::memcpy(recordBuffer(), data, static_cast<std::size_t>(width));
            setChanged();
        }
        skip(1);
    }
    engineCall([](xbase::Table& t) { t.reindex(); });
}

void Database::insertBlank()
{
    const long place = recordNumber();
    const int width = recordWidth();
    std::vector<char> moving(static_cast<std::size_t>(width));
    // Every record behind the place moves. An index update per record locks and rewrites index pages,
    // a rebuild reads each record once: once more than a sixteenth of the table moves, one rebuild at
    // the end costs less.
    const bool rebuildAtEnd = (recordCount() - place + 1) * 16 > recordCount();
    if (rebuildAtEnd) engineCall([](xbase::Table& t) { t.deferIndexMaintenance(); });
    appendBlank();
    while (recordNumber() > place) {
        skip(-1);
        std::memcpy(moving.data(), recordBuffer(), moving.size());
        skip(1);
        std::memcpy(recordBuffer(), moving.data(), moving.size());
        setChanged();
        skip(-1);
    }
    blank();
    if (rebuildAtEnd) engineCall([](xbase::Table& t) { t.reindex(); });
}

// ---- record operations ----

void Database::top() { engineCall([](xbase::Table& t) { t.top(); }); }
int Database::skip(long n) { return engineCall([n](xbase::Table& t) { return t.skip(n); }); }
void Database::go(long recno) { engineCall([recno](xbase::Table& t) { t.go(recno); }); }
bool Database::eof() const { return table().eof(); }
long Database::recordNumber() const { return table().recordNumber(); }
long Database::recordCount() const { return table().recordCount(); }
char* Database::recordBuffer() { return table().recordBuffer(); }
int Database::recordWidth() const { return table().recordWidth(); }
void Database::setChanged() { engineCall([](xbase::Table& t) { t.setChanged(); }); }
void Database::deleteRecord() { engineCall([](xbase::Table& t) { t.deleteRecord(); }); }
bool Database::isDeleted() const { return table().isDeleted(); }
void Database::recall() { engineCall([](xbase::Table& t) { t.recall(); }); }
void Database::blank() { engineCall([](xbase::Table& t) { t.blank(); }); }
void Database::appendBlank() { engineCall([](xbase::Table& t) { t.appendBlank(); }); }
void Database::appendStart() { engineCall([](xbase::Table& t) { t.appendStart(); }); }
void Database::append() { engineCall([](xbase::Table& t) { t.append(); }); }
void Database::flush() { engineCall([](xbase::Table& t) { t.flush(); }); }
void Database::releaseBuffers() { engineCall([](xbase::Table& t) { t.releaseBuffers(); }); }
void Database::forEachRecord(const std::function<void(long, const char*)>& visit)
{
    forEachRecord(1, recordCount(), visit);
}

void Database::forEachRecord(long first, long last, const std::function<void(long, const char*)>& visit)
{
    if (first > last || last < 1)
        return;
    const auto from = static_cast<std::uint32_t>(std::max(first, 1L));
    const auto to = static_cast<std::uint32_t>(std::min<long>(last, UINT32_MAX));
    engineCall([&](xbase::Table& t) {
        t.forEachRecord([&](std::uint32_t recordNumber, const char* record) { visit(static_cast<long>(recordNumber), record); },
                        from, to);
    });
}
void Database::sync() { engineCall([](xbase::Table& t) { t.sync(); }); }
void Database::pack() { engineCall([](xbase::Table& t) { t.pack(); }); }
void Database::unlockFile() { engineCall([](xbase::Table& t) { t.unlock(); }); }

bool Database::tryLockFile()
{
    return engineCall([](xbase::Table& t) { return t.tryLock(); });
}

int Database::lockFile()
{
    engineCall([](xbase::Table& t) { t.lock(); });
    return 0;
}

// ---- probes ----

std::optional<std::string> unreadableTableReason(const std::string& path, EngineContext* engine)
{
    const int code = engine->errorCode();
    Database table(path, engine);
    try {
        table.open();
        table.close();
        return std::nullopt;
    } catch (const DatabaseError& failure) {
        engine->setErrorCode(code);
        return failure.message();
    }
}

bool tryTableLockOf(const std::string& path)
{
    return xbase::tryWholeTableLockAt(toHostPath(path), path);
}
