/*
 * Keeps a journal of placement intents in a small table with KIND, LENGTH and TEXT fields. Each
 * intent is serialised as length-prefixed fields and split into an "I" record followed by "C"
 * records of at most 250 bytes each. Report notes are single records: "P" carries an offset, "W"
 * marks the report written. add only appends; makeDurable must follow before the intents can be
 * relied on, while each note syncs at once. read reassembles the intents and drops any whose
 * chunks or fields are broken, readReportNote finds the last pending report, and judgeIntent
 * weighs file facts against an intent.
 */
#include "sorter/placement_journal.h"

#include <algorithm>
#include <cstring>

#include "data/database.h"
#include "data/file_helpers.h"
#include "errors/error.h"

namespace {

// Matches the TEXT field made in openOrCreate; LENGTH, three digits wide, can hold any chunk's
// byte count.
constexpr int chunkWidth = 250;   // TEXT

// Fields are written as "<length>:<bytes>", so any byte may stand in a name or a record image.
void put(std::string& out, const std::string& field)
{
    // For example, "A.ZIP" becomes "5:A.ZIP" and an empty field becomes "0:".
    out += std::to_string(field.size());
    out += ':';
    out += field;
}

std::string serialise(const PlacementIntent& intent)
{
    std::string out;
    put(out, intent.fileName);
    put(out, intent.sourceDirectory);
    put(out, intent.targetDirectory);
    put(out, intent.listName);
    // "N": appended into an area the run created (journals written before the mark read as "A").
    put(out, intent.overwrite ? "O" : intent.newArea ? "N" : "A");
    put(out, intent.replacesFile ? "R" : "-");
    put(out, std::to_string(intent.size));
    put(out, std::to_string(static_cast<long long>(intent.modified)));
    for (const std::string& record : intent.listing)
        put(out, record);
    return out;
}

// Reads one field; false when the text is malformed.
bool take(const std::string& in, std::size_t& at, std::string& field)
{
    const std::size_t colon = in.find(':', at);
    // A missing colon, an empty length or more than 9 digits is refused, which keeps the length
    // from overflowing.
    if (colon == std::string::npos || colon == at || colon - at > 9)
        return false;
    std::size_t length = 0;
    for (std::size_t i = at; i < colon; ++i) {
        if (in[i] < '0' || in[i] > '9')
            return false;
        length = length * 10 + static_cast<std::size_t>(in[i] - '0');
    }
    // The stated length must fit in what remains. For "5:A.ZIP3:abc" from 0, the colon is at 1,
    // the field is "A.ZIP" and reading goes on at 7.
    if (in.size() - colon - 1 < length)
        return false;
    field = in.substr(colon + 1, length);
    at = colon + 1 + length;
    return true;
}

bool number(const std::string& text, long long& value)
{
    // At most 18 digits always fits a long long, so stoll cannot overflow; signs and blanks are
    // refused.
    if (text.empty() || text.size() > 18 || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    value = std::stoll(text);
    return true;
}

bool deserialise(const std::string& in, PlacementIntent& intent)
{
    std::size_t at = 0;
    std::string mode, replaces, size, modified;
    // Eight fixed fields in the order serialise writes them; every field after them is one record
    // image.
    if (!take(in, at, intent.fileName) || !take(in, at, intent.sourceDirectory) ||
        !take(in, at, intent.targetDirectory) || !take(in, at, intent.listName) || !take(in, at, mode) ||
        !take(in, at, replaces) || !take(in, at, size) || !take(in, at, modified))
        return false;
    long long sizeValue = 0, modifiedValue = 0;
    if ((mode != "O" && mode != "A" && mode != "N") || (replaces != "R" && replaces != "-") || !number(size, sizeValue) ||
        !number(modified, modifiedValue))
        return false;
    intent.overwrite = mode == "O";
    intent.newArea = mode == "N";
    intent.replacesFile = replaces == "R";
    intent.size = static_cast<std::uint64_t>(sizeValue);
    intent.modified = static_cast<std::time_t>(modifiedValue);
    intent.listing.clear();
    while (at < in.size()) {
        std::string record;
        if (!take(in, at, record))
            return false;
        intent.listing.push_back(record);
    }
    // An intent with no file name or no listing is treated as malformed.
    return !intent.fileName.empty() && !intent.listing.empty();
}

std::size_t textOffset(Database& table)
{
    // Chunks are copied raw into the record buffer at this offset, bypassing the field's assign.
    return static_cast<std::size_t>(table.field("TEXT").contents() - table.recordBuffer());
}

}  // namespace

PlacementJournal::PlacementJournal(std::string path) : path_(std::move(path)) {}

PlacementJournal::~PlacementJournal() = default;   // the table closes with its object

void PlacementJournal::openOrCreate()
{
    // The table is opened once per object. created_ records that the file is new, so makeDurable
    // knows its directory entry still has to reach the disk.
    if (!table_) {
        table_ = std::make_unique<Database>(path_);
        // A journal kept for something still to be done gets the new intents behind its own.
        if (fileAccess(path_) == 0) {
            table_->open();
        } else {
            table_->addField("KIND", 'C', 1, 0);
            table_->addField("LENGTH", 'N', 3, 0);
            table_->addField("TEXT", 'C', chunkWidth, 0);
            table_->create();
            created_ = true;
        }
    }
}

void PlacementJournal::add(const PlacementIntent& intent)
{
    openOrCreate();
    Database& table = *table_;
    const std::string text = serialise(intent);
    const std::size_t at = textOffset(table);
    for (std::size_t from = 0; from < text.size(); from += chunkWidth) {
        const std::size_t length = std::min<std::size_t>(chunkWidth, text.size() - from);
        table.appendBlank();
        table.field("KIND").assign(from == 0 ? "I" : "C");
        table.field("LENGTH").assignLong(static_cast<long>(length));
        std::memcpy(table.recordBuffer() + at, text.data() + from, length);
        table.setChanged();
    }
}

void PlacementJournal::appendRecord(char kind, const std::string& text)
{
    openOrCreate();
    Database& table = *table_;
    table.appendBlank();
    table.field("KIND").assign(std::string(1, kind));
    table.field("LENGTH").assignLong(static_cast<long>(text.size()));
    std::memcpy(table.recordBuffer() + textOffset(table), text.data(), text.size());
    table.setChanged();
    // Unlike add, every note is synced as soon as it is written.
    makeDurable();
}

void PlacementJournal::notePendingReport(std::uint64_t offset)
{
    appendRecord('P', std::to_string(offset));
}

void PlacementJournal::noteReportWritten()
{
    appendRecord('W', "");
}

PlacementJournal::ReportNote PlacementJournal::readReportNote(const std::string& path)
{
    ReportNote note;
    if (fileAccess(path) != 0)
        return note;
    Database table(path);
    table.open();
    const std::size_t at = textOffset(table);
    for (table.top(); !table.eof(); table.skip()) {
        const char kind = table.field("KIND").charAt(0);
        const long length = table.field("LENGTH").asLong();
        long long offset = 0;
        // A "P" whose length or digits are malformed is ignored. Each valid "P" clears written, so
        // a "W" counts only when it follows the last pending report.
        if (kind == 'P' && length > 0 && length <= 18 &&
            number(std::string(table.recordBuffer() + at, static_cast<std::size_t>(length)), offset)) {
            note.pending = true;   // the last report noted is the one that counts
            note.offset = static_cast<std::uint64_t>(offset);
            note.written = false;
        } else if (kind == 'W') {
            note.written = true;
        }
    }
    table.close();
    return note;
}

void PlacementJournal::makeDurable()
{
    if (!table_)
        return;
    table_->sync();
    // A newly created journal's directory is synced once, so that the file's name survives a crash
    // along with its contents.
    if (created_ && !directorySynced_) {
        const std::string directory = path_.substr(0, path_.find_last_of("\\/") + 1);
        syncDirectoryOrThrow(directory);
        directorySynced_ = true;
    }
}

void PlacementJournal::remove()
{
    if (table_) {
        table_->close();
        table_.reset();
    }
    // An absent file is not an error. Resetting the flags makes a later add create the journal
    // again and sync its directory again.
    if (fileAccess(path_) == 0)
        removeFileOrThrow(path_);
    created_ = directorySynced_ = false;
}

std::vector<PlacementIntent> PlacementJournal::read(const std::string& path)
{
    std::vector<PlacementIntent> intents;
    if (fileAccess(path) != 0)
        return intents;
    Database table(path);
    table.open();
    const std::size_t at = textOffset(table);
    std::string text;
    bool collecting = false;
    auto finish = [&] {
        PlacementIntent intent;
        // Text gathered while not collecting is discarded here rather than parsed.
        if (collecting && deserialise(text, intent))
            intents.push_back(intent);
        text.clear();
    };
    for (table.top(); !table.eof(); table.skip()) {
        const char kind = table.field("KIND").charAt(0);
        const long length = table.field("LENGTH").asLong();
        if (kind == 'P' || kind == 'W') {
            // A note ends the intent in progress, and "C" records after it are ignored until the
            // next "I".
            finish();   // the report's notes follow the intents they speak for
            collecting = false;
            continue;
        }
        if (kind == 'I') {
            finish();
            collecting = true;
        } else if (kind != 'C' || !collecting) {
            // An unknown kind, or a "C" with no "I" before it, stops collection, so the rest of
            // that intent is dropped when the next "I" or the end arrives.
            collecting = false;   // a record of nothing known: the intent it belongs to is not trusted
            continue;
        }
        // A length outside 0 to 250 makes the whole intent untrusted in the same way.
        if (length < 0 || length > chunkWidth) {
            collecting = false;
            continue;
        }
        text.append(table.recordBuffer() + at, static_cast<std::size_t>(length));
    }
    finish();
    table.close();
    return intents;
}

ReplayVerdict judgeIntent(const PlacementIntent& intent, const FileFacts* atTarget, bool atSource)
{
    // The file counts as moved when the target matches the intent's size and modification time.
    // Moved with the source gone means relist, and a source still there that was never moved means
    // neverMoved. Both present, as after a copy whose source could not be deleted, or neither
    // present gives unclear.
    const bool movedThere = atTarget && atTarget->size == intent.size && atTarget->modified == intent.modified;
    if (movedThere && !atSource)
        return ReplayVerdict::relist;
    if (atSource && !movedThere)
        return ReplayVerdict::neverMoved;
    return ReplayVerdict::unclear;
}
