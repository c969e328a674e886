#pragma once
// One tag ready to be maintained: its stored header and its compiled key and FOR expressions.
#include <cstdint>
#include <optional>
#include <string>

#include "xbase/cdx/expression.h"
#include "xbase/cdx/tag_header.h"

namespace xbase::cdx {

class TagDefinition {
public:
    // Throws DatabaseError with the reason (no table or tag name) when the tag is outside what we
    // can keep exactly: an expression we do not evaluate, a key whose width or type does not match
    // the stored key length, a descending order.
    TagDefinition(TagHeader header, const RecordLayout& layout);

    const TagHeader& header() const { return header_; }
    unsigned char pad() const { return numeric_ ? 0x00 : 0x20; }

    // The tag's key for this record, or nothing when the FOR condition leaves the record out.
    std::optional<std::string> keyOf(const char* record, std::uint32_t recno) const;

private:
    TagHeader header_;
    Expression key_;
    std::optional<Expression> for_;
    bool numeric_ = false;
};

}  // namespace xbase::cdx
