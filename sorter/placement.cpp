/*
 * Handles one file's placement. A TIC entry is read as its file record plus continuation records.
 * Its listing is put into an area list, either over the entry of the same name or at the end, and
 * a list can be checked for already holding that listing. The file itself is moved, with a copy
 * fallback across file systems. ListNames indexes a list's names once so that putListing needs no
 * search per listing. putListing reports each append to it, and each insertion, which shifts
 * record numbers and forces a fresh scan.
 */
#include "sorter/placement.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "data/database.h"
#include "data/file_helpers.h"
#include "sorter/field_text.h"
#include "sorter/file_list.h"

TicEntry readTicEntry(Database& ticList)
{
    TicEntry entry;
    entry.record = ticList.recordNumber();
    entry.deleted = ticList.isDeleted();
    entry.storedName = ticList.field("DOSNAME").text();
    entry.name = trimmedField(ticList, "DOSNAME");
    entry.description = trimmedField(ticList, "DESCRIPTIO");
    const auto width = static_cast<std::size_t>(ticList.recordWidth());
    do {
        // image[0] below is the deletion flag, cleared so the lines go into an area list live even
        // when the TIC record was marked deleted.
        std::string image(ticList.recordBuffer(), width);
        image[0] = ' ';
        entry.images.push_back(std::move(image));
        ticList.skip();
    } while (!ticList.eof() && isEntryType(ticList, EntryType::continuation));
    // The walk moved past the entry; going back leaves the caller on the file record, from which
    // it skips on itself.
    ticList.go(entry.record);
    return entry;
}

namespace {

void writeImage(Database& list, const std::string& image)
{
    std::memcpy(list.recordBuffer(), image.data(), std::min<std::size_t>(image.size(), static_cast<std::size_t>(list.recordWidth())));
    list.setChanged();
}

}  // namespace

std::optional<long> ListNames::find(const std::string& name)
{
    if (!built_) {
        sorted_.clear();
        appended_.clear();
        sorted_.reserve(static_cast<std::size_t>(list_.recordCount()));
        const DataField& field = list_.field("DOSNAME");
        const std::size_t at = static_cast<std::size_t>(field.contents() - list_.recordBuffer());
        const auto width = static_cast<std::size_t>(field.length());
        // Names that are all blanks are left out of the index and so are never found. Deleted
        // records are kept, as a top-down search would find them.
        list_.forEachRecord([&](long record, const char* bytes) {
            std::string_view text(bytes + at, width);
            const std::size_t begin = text.find_first_not_of(' ');
            if (begin == std::string_view::npos)
                return;
            text = text.substr(begin, text.find_last_not_of(' ') - begin + 1);
            sorted_.emplace_back(std::string(text), record);
        });
        // A list sorted by the last run needs no sorting here.
        const auto sortedUpTo = std::is_sorted_until(sorted_.begin(), sorted_.end());
        std::sort(sortedUpTo, sorted_.end());
        std::inplace_merge(sorted_.begin(), sortedUpTo, sorted_.end());
        built_ = true;
    }
    // Searching with record 0 lands on the lowest record of that name, the first one a top-down
    // search meets; for ("A.ZIP",3) and ("A.ZIP",7) this finds 3.
    const auto found = std::lower_bound(sorted_.begin(), sorted_.end(), std::make_pair(name, 0L));
    if (found != sorted_.end() && found->first == name)
        return found->second;
    const auto added = appended_.find(name);
    if (added != appended_.end())
        return added->second;
    return std::nullopt;
}

void ListNames::appended(const std::string& name, long record)
{
    // Before the first scan nothing needs noting, since that scan sees the appended record anyway.
    // try_emplace keeps the earliest record appended under a name.
    if (built_)
        appended_.try_emplace(name, record);
}

bool putListing(Database& list, ListNames& names, const std::string& name, const std::vector<std::string>& images)
{
    const std::optional<long> old = names.find(name);
    const bool overwrite = old.has_value();
    if (overwrite)
        list.go(*old);
    for (std::size_t n = 0; n < images.size(); ++n) {
        if (!overwrite) {
            list.appendBlank();
            if (n == 0)
                names.appended(name, list.recordNumber());
        } else if (n > 0) {
            list.skip();
            if (list.eof() || !isEntryType(list, EntryType::continuation)) {
                list.insertBlank();
                names.recordsMoved();
            }
        }
        writeImage(list, images[n]);
    }
    if (overwrite) {
        // Old continuation lines beyond the new listing are only marked deleted; they stay
        // continuations, so the loop walks through all of them.
        for (list.skip(); !list.eof() && isEntryType(list, EntryType::continuation); list.skip())
            list.deleteRecord();
    }
    return overwrite;
}

bool holdsListing(Database& list, const std::string& name, const std::vector<std::string>& images)
{
    const auto width = static_cast<std::size_t>(list.recordWidth());
    // The download count is the BBS's to raise: a listing whose count changed since is still this one.
    const DataField& count = list.field("DLCOUNT");
    const auto countAt = static_cast<std::size_t>(count.contents() - list.recordBuffer());
    const auto countEnd = countAt + static_cast<std::size_t>(count.length());
    // Bytes before and after DLCOUNT must match, including the deletion flag, and the image must
    // be exactly one record wide.
    auto same = [&](const char* record, const std::string& image) {
        return image.size() == width && std::memcmp(record, image.data(), countAt) == 0 &&
               std::memcmp(record + countEnd, image.data() + countEnd, width - countEnd) == 0;
    };
    // locate yields false on a find, so the loop visits each record holding the name. After a
    // mismatch it goes back to that record and skips one to search on past it.
    for (list.top(); !list.locate("DOSNAME", name, CaseCompare::exact); list.skip()) {
        const long first = list.recordNumber();
        std::size_t n = 0;
        for (; n < images.size() && !list.eof(); ++n, list.skip()) {
            if (list.isDeleted() || !same(list.recordBuffer(), images[n]))
                break;
        }
        // A matching prefix does not count when the entry on the list has further continuation
        // lines.
        const bool whole = n == images.size() && (list.eof() || !isEntryType(list, EntryType::continuation));
        if (whole)
            return true;
        list.go(first);
    }
    return false;
}

std::string asidePath(const std::string& directory, const std::string& name)
{
    // For example, "C:\FILES\" and "A.ZIP" give "C:\FILES\.A.ZIP.OLD"; `directory` must end with
    // its separator.
    return directory + "." + name + ".OLD";
}

int moveFile(const std::string& from, const std::string& to, bool& sourceLeft)
{
    sourceLeft = false;
    const int error = static_cast<int>(dosMove(from, to));
    if (error == 0)
        return 0;
    // Only a cross-device rename falls back to copying; any other error is returned as the host
    // gave it.
    if (error != EXDEV)
        return error;
    // Another file system: the copy is made under a hidden name and linked in only when complete.
    if (fileAccess(to) == 0)
        return EEXIST;
    if (const unsigned long copyError = dosCopy(from, to); copyError != 0)
        return static_cast<int>(copyError);
    // The move still counts as done once the copy is complete; a source that could not be deleted
    // is only reported through sourceLeft.
    sourceLeft = dosDelete(from) != 0;
    return 0;
}
