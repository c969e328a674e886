/*
 * Turns a stored tag header into a tag that can be maintained. The constructor compiles the key
 * and FOR expressions and refuses any tag whose order, key type or width it cannot reproduce.
 * keyOf then gives one record's key in the stored form: character keys are blank-padded to the key
 * length, and numeric and date keys become 8-byte encoded doubles, a date through its Julian day.
 */
#include "xbase/cdx/tag_definition.h"

#include "errors/error.h"
#include "xbase/cdx/key_encoding.h"

namespace xbase::cdx {
namespace {

Expression compileKey(const TagHeader& header, const RecordLayout& layout) {
    // These checks run before compiling, so a descending or directory header fails with its own
    // reason rather than with an expression error.
    if (header.descending()) throw DatabaseError("descending order");
    if (header.options & option::directory) throw DatabaseError("a tag marked as a tag directory");
    if (header.keyExpression.empty()) throw DatabaseError("no key expression");
    return Expression::compile(header.keyExpression, layout);
}

}  // namespace

TagDefinition::TagDefinition(TagHeader header, const RecordLayout& layout)
    : header_(std::move(header)), key_(compileKey(header_, layout)) {
    switch (key_.type()) {
    case ValueType::character:
        if (!key_.fixedWidth()) throw DatabaseError("key expression of varying width (TRIM)");
        // A collation other than MACHINE stores transformed keys of another length.
        if (key_.width() != header_.keyLength)
            throw DatabaseError("key length " + std::to_string(header_.keyLength) +
                                " differs from the expression's width " + std::to_string(key_.width()));
        break;
    case ValueType::numeric:
    case ValueType::date:
        if (header_.keyLength != numericKeyLength)
            throw DatabaseError("numeric key of length " + std::to_string(header_.keyLength));
        // Numeric and date keys are binary, so pad() gives 0x00 for them instead of a blank.
        numeric_ = true;
        break;
    case ValueType::logical:
        throw DatabaseError("logical key expression");
    }
    if (!header_.forExpression.empty()) {
        for_.emplace(Expression::compile(header_.forExpression, layout));
        if (for_->type() != ValueType::logical) throw DatabaseError("FOR expression is not logical");
    }
}

std::optional<std::string> TagDefinition::keyOf(const char* record, std::uint32_t recno) const {
    // The FOR condition is evaluated first. A false result leaves the record out of the tag and
    // the key is never evaluated.
    if (for_ && !for_->evaluate(record, recno).flag) return std::nullopt;
    const Value v = key_.evaluate(record, recno);
    switch (v.type) {
    case ValueType::character: {
        std::string key = v.text;
        // This pads a short value with blanks and cuts a long one. For example, "ABC" in a tag of
        // length 5 becomes "ABC  ".
        key.resize(size_t(header_.keyLength), ' ');
        return key;
    }
    case ValueType::numeric: return encodeNumericKey(v.number);
    case ValueType::date: {
        // An empty date maps to day 0, so it sorts before any date with a positive Julian day.
        // Text that is not a date fails the whole key.
        const auto day = julianDayOfStoredDate(v.text);
        if (!day) throw DatabaseError("record " + std::to_string(recno) + " holds an invalid date \"" + v.text + "\"");
        return encodeNumericKey(double(*day));
    }
    case ValueType::logical: break;
    }
    throw DatabaseError("logical key expression");
}

}  // namespace xbase::cdx
