#pragma once
// TableForm: a form whose fields are bound to the fields of one table's current record. Each field
// gets the input field its table field calls for (logical: Y/N; numeric with decimals: a number
// field; numeric without: an integer field; anything else: a text field, as wide as the table
// field), reads the record at once, and writes back only when asked (storeAll); writing the record
// to disk is the caller's business. The table must stay open while the form is used.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/database.h"
#include "data/data_field.h"
#include "ui/form.h"

// One table field's value, between the record and an input field.
class BoundField {
public:
    explicit BoundField(const DataField& field) : field_(field) {}
    virtual ~BoundField() = default;
    virtual void fetch() = 0;   // record to value
    virtual void store() = 0;   // value to record

protected:
    DataField field_;
};

class BoundString : public BoundField {
public:
    using BoundField::BoundField;
    void fetch() override { field_.get(value, StripMode::trailing); }
    void store() override { field_.assign(value); }
    std::string value;
};

class BoundInteger : public BoundField {
public:
    using BoundField::BoundField;
    // A stored number beyond 32 bits comes in as the nearest 32-bit value, never wrapped round.
    void fetch() override { value = static_cast<std::int32_t>(std::clamp<long>(field_.asLong(), INT32_MIN, INT32_MAX)); }
    void store() override { field_.assignLong(value); }
    std::int32_t value = 0;
};

class BoundNumber : public BoundField {
public:
    using BoundField::BoundField;
    void fetch() override { value = field_.asDouble(); }
    void store() override { field_.assignDouble(value); }
    double value = 0;
};

// True for Y or T (either case); written back as "Y" or "N".
class BoundLogical : public BoundField {
public:
    using BoundField::BoundField;
    void fetch() override;
    void store() override { field_.assign(value ? "Y" : "N"); }
    bool value = false;
};

class TableForm : public FieldGroup {
public:
    TableForm(Database& table, std::uint8_t inputForeground, std::uint8_t inputBackground);

    // Binds the table field `name` (raising the table's DatabaseError for a closed table or a name it
    // lacks, and then adding nothing), reads its value, and adds it with `label` at (column, row).
    LabeledField& addField(const std::string& name, const std::string& label, std::uint16_t column, std::uint16_t row);
    void loadAll();    // the record into every bound value
    void storeAll();   // every bound value into the record

private:
    Database& table_;
    std::vector<std::unique_ptr<BoundField>> bound_;
};
