#pragma once
// The new-files report: a plain-text announcement of the files a sort placed, area by area, meant for
// posting to the BBS's callers and echo readers. Built from explicit values (what the run placed, as it
// stands in the areas' lists), so the text depends on nothing else.
//
// The text is bytes in the tables' code page, copied as stored (no re-encoding), every line ending in
// CR LF. Lines fit in 79 columns for the usual field widths (a description line of 76 characters is
// indented to 78). Outside text never shapes the message around it: NUL, CR and LF inside a stored
// value become blanks, and a line that would read as a control line of a FidoNet message (beginning
// with the byte 0x01, "SEEN-BY:", " * Origin:" or "---") is indented by one blank.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One file placed into an area.
struct ReportedFile {
    std::string name;                       // DOSNAME as stored
    std::uint64_t size = 0;                 // bytes, of the file as it was placed
    std::string date;                       // DATE as stored: CCYYMMDD, or blanks
    std::vector<std::string> description;   // DESCRIPTIO of the entry's records, in list order, as stored
};

// One area that received files, with the files in the order they were placed.
struct ReportedArea {
    std::string tickArea;                   // TICKAREA as stored
    std::string description;                // DIRDESC of the file-area record that names the area's list
    bool isNew = false;                     // the run created the area
    std::vector<ReportedFile> files;
};

// The report of one run: a heading with `date`, then each area in the given order (the order the run
// touched them). Areas without files are left out; no area with files gives the empty text.
std::string newFilesReport(std::chrono::year_month_day date, const std::vector<ReportedArea>& areas);

// True when `line` would read as a control line of a FidoNet message.
bool readsAsControlLine(std::string_view line);

// Appends `text` to the file at hostPath (created when missing, mode 0644 less the umask) and waits
// until it is on the disk. Refuses anything but a regular file. Throws Error naming the file.
void appendToReport(const std::string& hostPath, const std::string& text);

// The report file's length now: 0 when there is no such file yet. Throws Error naming the file.
std::uint64_t reportLength(const std::string& hostPath);

// Cuts the report file back to `length`, taking away what a run that died appended after it; nothing
// when the file is missing or not longer. Throws Error naming the file.
void cutReportTo(const std::string& hostPath, std::uint64_t length);
