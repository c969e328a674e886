#pragma once
// Keeps every tag of a table's production index true as the table changes: single changes are
// applied to the trees in place, pack and sort rebuild the whole index. Each update holds the index
// lock, re-reads the tag headers (another process may have changed the index since), stages its
// pages and commits them at once, then bumps the change counter.
//
// An index we cannot keep exactly (an expression outside what we evaluate, keys that are not the
// raw expression values as under another collation, a damaged file, a read-only file) is never
// written: checkWritable() throws DatabaseError "<table>: index tag <TAG> cannot be kept up to date:
// <reason>." before the table changes anything.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "xbase/cdx/cdx_file.h"
#include "xbase/cdx/tag_definition.h"
#include "xbase/field_layout.h"
#include "xbase/index_maintainer.h"

namespace xbase::cdx {

class CdxMaintainer : public IndexMaintainer {
public:
    // tableName: for messages; cdxPath: host path of the index; records: every record of the table
    // as the table currently sees it (needed rarely: to find the next holder of a key in a UNIQUE
    // tag). Never throws for a problem of the index itself: that is kept and reported by
    // checkWritable().
    CdxMaintainer(std::string tableName, const std::string& cdxPath, RecordLayout layout, RecordSource records);
    ~CdxMaintainer() override;

    void checkWritable() override;
    void recordAppended(std::uint32_t recno, const char* record) override;
    void recordChanged(std::uint32_t recno, const char* before, const char* after) override;
    void rebuild(const RecordSource& records) override;
    void close() override;

    // Verify that stored keys equal the expressions' values for a few records of each tag. Skipped
    // when the index is to be rebuilt from records it has not seen (a working copy put in place).
    // read(recno) returns that record, flag byte first.
    using RecordReader = std::function<std::string(std::uint32_t recno)>;
    void verifySampleKeys(const RecordReader& read, std::uint32_t recordCount);

private:
    struct Tag {
        TagHeader header;
        std::optional<TagDefinition> definition;
        std::string refusal;   // why this tag cannot be maintained; empty when it can
    };
    void load(const std::vector<TagHeader>& headers);   // the tags as the directory just read lists them
    void reloadIfChanged();
    void checkFile() const;     // the file as a whole: refused, closed, read-only
    void refreshTags();         // re-reads the tag headers; refuses when any tag cannot be kept
    [[noreturn]] void refuse(const std::string& tag, const std::string& reason) const;
    template <typename Change> void update(Change change);
    void insertKey(CdxFile& file, const Tag& tag, const std::string& key, std::uint32_t recno);
    void removeKey(CdxFile& file, const Tag& tag, const std::string& key, std::uint32_t recno,
                   const char* current);
    std::optional<std::uint32_t> nextHolder(const Tag& tag, const std::string& key, std::uint32_t except,
                                            const char* exceptRecord) const;

    std::string tableName_;
    RecordLayout layout_;
    RecordSource records_;
    std::unique_ptr<CdxFile> file_;
    std::string fileRefusal_;     // the index as a whole cannot be maintained
    std::vector<Tag> tags_;
    std::string headerSnapshot_;  // the tag headers as last read, to notice another process's change
};

}  // namespace xbase::cdx
