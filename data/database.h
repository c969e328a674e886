#pragma once
// Database: one xBase table (DBF, FoxPro layout) of the one engine context, addressed by an OS/2 path.
// All failures are thrown as DatabaseError; the record operations report through their results.
// Paths are OS/2 paths (drive letters, backslashes); the table maps them to host paths when it opens.
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "data/data_field.h"

class EngineContext;
namespace xbase { class Table; }

// One field definition for create(): name up to 10 characters, type C N F D L M.
struct FieldDefinition {
    std::string name;
    char type;
    int length;
    int decimals;
};

enum class CaseCompare { exact, ignoreCase };

// Compare two keys of the sort's key length; negative, 0, positive like memcmp.
using SortCompare = int (*)(const void* a, const void* b, size_t length);

class EngineContext {
public:
    constexpr EngineContext() = default;          // constant-initialised: usable by any static's constructor
    ~EngineContext();                             // closes every table still open
    EngineContext(const EngineContext&) = delete;
    EngineContext& operator=(const EngineContext&) = delete;

    // 0: the last open or create succeeded; positive: it failed. Nothing else reads the code: a
    // failure belongs to its table and is reported by that table's operation, never by another's.
    int errorCode() const { return errorCode_; }
    void setErrorCode(int code) { errorCode_ = code; }

    // The context owns registered tables: it closes and deletes those still registered when it goes.
    void registerTable(xbase::Table* table);
    void unregisterTable(xbase::Table* table);
    bool owns(const xbase::Table* table) const;

private:
    int errorCode_ = 0;
    std::vector<xbase::Table*> openTables_;
};

EngineContext* currentEngine();

class Database {
public:
    explicit Database(EngineContext* engine = currentEngine());
    Database(const std::string& name, EngineContext* engine = currentEngine());
    // Closes a table that is still open (writing its pending record, giving up its lock); a failure of
    // that close goes to standard error. Owners close explicitly where a failure must be reported.
    virtual ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Naming and structure.
    void setName(const std::string& name);        // trailing blanks cut; ".DBF" added when the last component has no '.'
    const std::string& fileName() const { return fileName_; }
    void addField(const std::string& name, char type, int length, int decimals);
    void copyStructure(const Database& source);

    // Opening, creating, closing.
    void create();                                // replaces an existing file; leaves the table open
    void open();                                  // opens if closed; always goes to record 1
    // Closes the table, writing what is pending. Throws "<name> cannot be closed." only when this close
    // fails and the table had not failed before: a failure is reported once, where it happened.
    void close();
    bool isValid() const { return tableHandle_ != nullptr; }

    // Field access: looked up by name (case-insensitive, trailing blanks ignored) on every call.
    DataField& field(const std::string& name);

    bool locate(const std::string& fieldName, const std::string& value, CaseCompare compare); // true: not found
    void sort(const std::string& fieldName, SortCompare compare = nullptr);
    void insertBlank();

    // Record operations.
    void top();
    int skip(long n = 1);                         // 0 when moved, non-zero at either end
    void go(long recno);
    bool eof() const;
    long recordNumber() const;
    long recordCount() const;
    char* recordBuffer();
    int recordWidth() const;                      // flag byte included
    void setChanged();
    void deleteRecord();
    bool isDeleted() const;
    void recall();
    void blank();
    void appendBlank();
    void appendStart();
    void append();
    int lockFile();                               // 0 when locked; waits about once a second otherwise
    bool tryLockFile();                           // one attempt: true when locked, false when held elsewhere
    void unlockFile();
    void flush();                                 // write the pending record and the header now
    void releaseBuffers();                        // flush, and give back the memory of records read ahead
    // Every record in record-number order as stored (the pending record written first), the current
    // record left where it is: for scans of whole lists. The bytes (flag byte first, recordWidth()
    // long) are valid only during the call.
    void forEachRecord(const std::function<void(long recordNumber, const char* record)>& visit);
    // The same for the records from `first` to `last` that exist.
    void forEachRecord(long first, long last, const std::function<void(long recordNumber, const char* record)>& visit);
    void sync();                                  // flush, then wait until the data is on the disk
    void pack();

    // The engine table behind this object (for the data layer and its tests).
    xbase::Table* handle() const { return tableHandle_; }

private:
    friend class DataField;
    // The open table, or DatabaseError (closed table; its files failed earlier).
    xbase::Table& table() const;
    // Runs one engine operation; a damaged file or a failed read or write stops this table: every
    // further operation on it fails at once until it is closed. Other tables go on.
    template <typename Operation>
    auto engineCall(Operation operation) const -> decltype(operation(std::declval<xbase::Table&>()));

    xbase::Table* tableHandle_ = nullptr;
    std::string fileName_;
    DataField fieldAccessor_;
    std::optional<std::vector<FieldDefinition>> pendingFields_;   // from addField or copyStructure, until create()
    EngineContext* engine_;
    mutable bool failed_ = false;   // the open table's files failed under an operation (reported then)
};

// Why the table at `path` cannot be opened (the message open() gives), or nothing when it opens. A
// probe, not a failure of the caller: it leaves no error code behind for a later close to report.
std::optional<std::string> unreadableTableReason(const std::string& path, EngineContext* engine = currentEngine());

// One attempt at the whole-table lock of the file at `path`, let go at once: true when granted or when
// the file is gone. The file is not read as a table, so an empty or torn one can be waited for too.
// DatabaseError when it cannot be opened.
bool tryTableLockOf(const std::string& path);
