/*
 * Keeps the tags of a table's production index in step with single record changes and full
 * rebuilds. The constructor opens the file and reads the tag directory, and any DatabaseError is
 * kept as a refusal instead of being thrown. load() gives each header a compiled definition or a
 * refusal reason. The write paths, update() for appends and changes and rebuild() for whole
 * images, check the file, take IndexLock and re-read the headers through refreshTags(), which
 * throws if any tag is refused, before they touch pages. verifySampleKeys() can add refusals, and
 * the next write then reports them.
 */
#include "xbase/cdx/cdx_maintainer.h"

#include <algorithm>

#include "errors/error.h"
#include "xbase/cdx/index_image.h"
#include "xbase/cdx/index_lock.h"
#include "xbase/cdx/tag_tree.h"

namespace xbase::cdx {
namespace {

// What identifies a tag's definition; root pointers are left out, they move with every change.
std::string signatureOf(const std::vector<TagHeader>& tags) {
    // '\1' separates the fields and '\2' ends each tag, so a change to any listed field, or to the
    // order of the tags, gives a different string.
    std::string s;
    for (const TagHeader& t : tags)
        s += t.name + '\1' + std::to_string(t.offset) + '\1' + std::to_string(t.keyLength) + '\1' +
             std::to_string(t.options) + '\1' + std::to_string(t.order) + '\1' + t.keyExpression + '\1' +
             t.forExpression + '\2';
    return s;
}

std::string baseName(const std::string& path) {
    // Only '/' counts as a separator: "data/orders.cdx" gives "orders.cdx", and a path with no
    // slash comes back whole.
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Turns the three-way compareEntries into the strict less-than that std::stable_sort needs.
bool entryLess(const NodeEntry& a, const NodeEntry& b) { return compareEntries(a, b) < 0; }

}  // namespace

CdxMaintainer::CdxMaintainer(std::string tableName, const std::string& cdxPath, RecordLayout layout,
                             RecordSource records)
    : tableName_(std::move(tableName)), layout_(std::move(layout)), records_(std::move(records)) {
    // If the CdxFile constructor throws, file_ stays null. If only the directory read fails, file_
    // is set but fileRefusal_ is not empty. Exceptions other than DatabaseError propagate.
    try {
        file_ = std::make_unique<CdxFile>(cdxPath);
        load(readTagDirectory(*file_));
    } catch (const DatabaseError& e) {
        fileRefusal_ = e.message();
    }
}

CdxMaintainer::~CdxMaintainer() = default;

void CdxMaintainer::load(const std::vector<TagHeader>& headers) {
    tags_.clear();
    for (const TagHeader& h : headers) {
        Tag tag{h, std::nullopt, {}};
        try {
            // If compiling against layout_ fails, definition stays empty. The write paths
            // dereference it only after refreshTags() has thrown for every refused tag, so by then
            // each definition is present.
            tag.definition.emplace(h, layout_);
        } catch (const DatabaseError& e) {
            tag.refusal = e.message();
        }
        tags_.push_back(std::move(tag));
    }
    headerSnapshot_ = signatureOf(headers);
}

void CdxMaintainer::reloadIfChanged() {
    const std::vector<TagHeader> headers = readTagDirectory(*file_);
    // When the signature is unchanged, the existing Tag objects are kept, including refusals added
    // by verifySampleKeys(). A changed directory recompiles every tag and drops those refusals.
    if (signatureOf(headers) != headerSnapshot_) load(headers);
}

void CdxMaintainer::refuse(const std::string& tag, const std::string& reason) const {
    // An empty tag name means the whole file, e.g. "orders: production index orders.cdx cannot be
    // kept up to date: the index is closed.". After close() the file name part is empty.
    if (tag.empty())
        throw DatabaseError(tableName_ + ": production index " + (file_ ? baseName(file_->path()) : std::string()) +
                            " cannot be kept up to date: " + reason + ".");
    throw DatabaseError(tableName_ + ": index tag " + tag + " cannot be kept up to date: " + reason + ".");
}

void CdxMaintainer::checkFile() const {
    // fileRefusal_ is checked first because file_ may be null when it is set. The null check must
    // come before writable() dereferences file_.
    if (!fileRefusal_.empty()) refuse("", fileRefusal_);
    if (!file_) refuse("", "the index is closed");
    if (!file_->writable()) refuse("", "the index file is read-only");
}

void CdxMaintainer::refreshTags() {
    try {
        // A DatabaseError from refreshing the file or re-reading the directory becomes a refusal
        // of the whole index.
        file_->refresh();
        reloadIfChanged();
    } catch (const DatabaseError& e) {
        refuse("", e.message());
    }
    // The first refused tag in directory order is the one reported.
    for (const Tag& t : tags_)
        if (!t.refusal.empty()) refuse(t.header.name, t.refusal);
}

void CdxMaintainer::checkWritable() {
    checkFile();
    refreshTags();
}

void CdxMaintainer::verifySampleKeys(const RecordReader& read, std::uint32_t recordCount) {
    // Does nothing while the file is refused or closed. Tags that are already refused are skipped
    // below.
    if (!fileRefusal_.empty() || !file_) return;
    for (Tag& t : tags_) {
        if (!t.refusal.empty()) continue;
        try {
            const TagDefinition& def = *t.definition;
            const std::vector<NodeEntry> all = readAllEntries(*file_, t.header.root, t.header.keyLength, def.pad());
            if (all.empty()) continue;
            // A few keys from either end: enough to tell a foreign collation from raw values.
            std::vector<size_t> picks;
            // The first three and the last three positions. With fewer than six entries they
            // overlap, e.g. size 4 gives 0,1,2,1,2,3, and checking a record twice is harmless.
            for (size_t i = 0; i < std::min<size_t>(3, all.size()); ++i) picks.push_back(i);
            for (size_t i = all.size() > 3 ? all.size() - 3 : 0; i < all.size(); ++i) picks.push_back(i);
            for (size_t i : picks) {
                const NodeEntry& e = all[i];
                if (e.recno < 1 || e.recno > recordCount)
                    throw DatabaseError("record " + std::to_string(e.recno) + " is not in the table");
                const std::string record = read(e.recno);
                const auto key = def.keyOf(record.data(), e.recno);
                // A record the definition gives no key for counts as a mismatch as well.
                if (!key || *key != e.key)
                    throw DatabaseError("the key stored for record " + std::to_string(e.recno) +
                                        " is not the expression's value (another collation, or an index "
                                        "out of date)");
            }
        } catch (const DatabaseError& e) {
            // The first failing sample becomes this tag's refusal, which the next checkWritable()
            // or write reports. The other tags are still checked.
            t.refusal = e.message();
        }
    }
}

template <typename Change>
void CdxMaintainer::update(Change change) {
    checkFile();
    // The lock is held until update() returns. refreshTags() runs inside the try, so a refusal
    // found under the lock also discards any staged pages.
    IndexLock lock(file_->descriptor(), file_->path());
    try {
        refreshTags();
        change();
        file_->commit();
    } catch (...) {
        file_->discard();
        throw;
    }
}

void CdxMaintainer::insertKey(CdxFile& file, const Tag& tag, const std::string& key, std::uint32_t recno) {
    TagTree tree(file, tag.header.offset, tag.header.keyLength, tag.definition->pad());
    // For example, if key K is held by record 5, adding K for record 3 replaces that entry with
    // record 3, and adding K for record 7 changes nothing.
    if (tag.header.unique()) {
        // A UNIQUE tag holds each key once, for the lowest record number that has it.
        const auto holder = tree.findKey(key);
        if (holder && holder->recno <= recno) return;
        if (holder) tree.remove(*holder);
    }
    tree.insert({key, recno, 0});
}

void CdxMaintainer::removeKey(CdxFile& file, const Tag& tag, const std::string& key, std::uint32_t recno,
                              const char* current) {
    TagTree tree(file, tag.header.offset, tag.header.keyLength, tag.definition->pad());
    // An entry that is missing already (an index that was not true before) is not ours to invent.
    if (!tree.remove({key, recno, 0}) || !tag.header.unique()) return;
    // The removed holder may have hidden other records with the same key. One of those takes the
    // key over.
    if (const auto next = nextHolder(tag, key, recno, current)) tree.insert({key, *next, 0});
}

std::optional<std::uint32_t> CdxMaintainer::nextHolder(const Tag& tag, const std::string& key, std::uint32_t except,
                                                       const char* exceptRecord) const {
    std::optional<std::uint32_t> found;
    // records_ still visits every record after a match, but the callback returns at once. The
    // result is the first matching record the source yields.
    records_([&](std::uint32_t r, const char* record) {
        if (found) return;
        // The changed record is judged by the buffer passed in, so the search sees the content
        // being written whatever the source still holds.
        const auto k = tag.definition->keyOf(r == except ? exceptRecord : record, r);
        if (k && *k == key) found = r;
    });
    return found;
}

void CdxMaintainer::recordAppended(std::uint32_t recno, const char* record) {
    update([&] {
        for (const Tag& t : tags_) {
            try {
                if (const auto key = t.definition->keyOf(record, recno)) insertKey(*file_, t, *key, recno);
            } catch (const DatabaseError& e) {
                // Any DatabaseError is rethrown as a refusal naming the tag. It leaves the change,
                // and update() discards the staged pages.
                refuse(t.header.name, e.message());
            }
        }
    });
}

void CdxMaintainer::recordChanged(std::uint32_t recno, const char* before, const char* after) {
    update([&] {
        for (const Tag& t : tags_) {
            try {
                const auto oldKey = t.definition->keyOf(before, recno);
                const auto newKey = t.definition->keyOf(after, recno);
                // Equal keys, including both absent, leave the tag untouched.
                if (oldKey == newKey) continue;
                // The old entry is removed before the new one is added. `after` is passed so the
                // UNIQUE successor search sees the new content.
                if (oldKey) removeKey(*file_, t, *oldKey, recno, after);
                if (newKey) insertKey(*file_, t, *newKey, recno);
            } catch (const DatabaseError& e) {
                refuse(t.header.name, e.message());
            }
        }
    });
}

void CdxMaintainer::rebuild(const RecordSource& records) {
    // Does not go through update(): the whole image is built and then written with replaceAll(),
    // with no staged commit or discard.
    checkFile();
    IndexLock lock(file_->descriptor(), file_->path());
    refreshTags();
    std::vector<TagContent> contents;
    // contents[i] belongs to tags_[i]. Entries are gathered unsorted and sorted below.
    for (const Tag& t : tags_) contents.push_back({t.header, t.definition->pad(), {}});
    records([&](std::uint32_t recno, const char* record) {
        for (size_t i = 0; i < tags_.size(); ++i) {
            try {
                if (auto key = tags_[i].definition->keyOf(record, recno))
                    contents[i].entries.push_back({std::move(*key), recno, 0});
            } catch (const DatabaseError& e) {
                refuse(tags_[i].header.name, e.message());
            }
        }
    });
    for (TagContent& c : contents) {
        // Entries are ordered by key, then by record number. std::unique then keeps the first of
        // each equal-key run, which is the lowest record number. For example (A,4),(A,2) sorts to
        // (A,2),(A,4) and keeps record 2, the same rule insertKey() applies.
        std::stable_sort(c.entries.begin(), c.entries.end(), entryLess);
        if (c.header.unique())
            c.entries.erase(std::unique(c.entries.begin(), c.entries.end(),
                                        [](const NodeEntry& a, const NodeEntry& b) { return a.key == b.key; }),
                            c.entries.end());
    }
    try {
        file_->replaceAll(buildIndexImage(*file_, contents));
    } catch (const DatabaseError& e) {
        // A failure to build or write the image refuses the whole index.
        refuse("", e.message());
    }
}

// Afterwards checkFile() refuses with "the index is closed", and verifySampleKeys() returns at
// once.
void CdxMaintainer::close() { file_.reset(); }

}  // namespace xbase::cdx
