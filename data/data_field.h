#pragma once
// DataField: the accessor for one field of the current record of an open table.
// It holds no copy of the value: every read and write goes to the table's current record buffer.
// Obtain one from Database::field(name); the table must stay open while the accessor is used,
// and a later field() call on the same table re-points it.
#include <string>

class Database;

enum class StripMode { leading = 1, trailing = 2, both = 3 };

class DataField {
public:
    DataField() = default;                        // points at no field
    DataField(const DataField& other);            // looks the field up again by name in the same table
    DataField& operator=(const DataField& other);

    // Properties. type(): 'C', 'N' (also for 'F'), 'D', 'L', 'M'.
    char type() const;
    int length() const;
    int decimals() const;
    char* contents() const;                       // inside the record buffer, not NUL-terminated
    void markChanged();
    bool isBound() const { return table_ != nullptr && index_ >= 0; }
    std::string name() const;

    // Reading.
    void get(std::string& text, StripMode strip) const;   // 'D' reads as MM/DD/YY, never stripped
    const char* text() const;                     // raw text; one 257-byte buffer shared by every accessor
    long asLong() const;
    double asDouble() const;
    char firstChar() const;                       // 0 for a field of length 0
    char charAt(int i) const;                     // asserts i < length(): exit 255 on failure

    // Writing: every write marks the record modified first.
    void assign(const char* text);                // null: DatabaseError "Tried to assign a NULL pointer to DataField"
    void assign(const std::string& text) { assign(text.c_str()); }
    void assignLong(long v);
    void assignDouble(double v);
    void assign(const DataField& source);

private:
    friend class Database;
    Database* table_ = nullptr;
    int index_ = -1;                              // field index in the table's field list
};
