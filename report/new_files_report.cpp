/*
 * Builds the plain-text new-files report and writes it to a file. newFilesReport walks the areas
 * that have files and puts the date heading first, once. For each area, addArea writes a name
 * line, then one line per file with its name, size and date, then that file's description lines.
 * Every line goes through addLine, which ends it with CR LF and puts a blank in front of any line
 * that readsAsControlLine matches. reportLength, cutReportTo and appendToReport measure, shorten
 * and extend the report file on disk.
 */
#include "report/new_files_report.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "errors/displayable.h"
#include "errors/error.h"
#include "output/write_all.h"
#include "text/ascii.h"

namespace {

constexpr std::size_t kWidth = 79;
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kDescriptionIndent = "  ";

// A stored value with the bytes that would break the message's lines (NUL ends a packed message's
// text; CR and LF end a line) turned into blanks. Every other byte stays as stored.
std::string lineSafe(std::string_view stored)
{
    std::string text(stored);
    for (char& c : text) {
        if (c == '\0' || c == '\r' || c == '\n') {
            c = ' ';
        }
    }
    return text;
}

std::string trimmedRight(std::string text)
{
    // For an all-blank text, find_last_not_of gives npos, and npos + 1 wraps to 0, so everything
    // is erased.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

std::string trimmed(std::string_view stored)
{
    std::string text = trimmedRight(lineSafe(stored));
    text.erase(0, text.find_first_not_of(' '));
    return text;
}

std::string twoDigits(unsigned value)
{
    // Keeps only the last two digits: 2024 gives 24, 7 gives 07.
    return {static_cast<char>('0' + value / 10 % 10), static_cast<char>('0' + value % 10)};
}

// CCYYMMDD as MM/DD/YY, the way the program shows dates; anything else as stored.
std::string shownDate(std::string_view stored)
{
    const bool digits = stored.size() == 8 &&
                        stored.find_first_not_of("0123456789") == std::string_view::npos;
    if (!digits) {
        return trimmed(stored);
    }
    // For example, 20240315 becomes 03/15/24.
    return std::string(stored.substr(4, 2)) + "/" + std::string(stored.substr(6, 2)) + "/" +
           std::string(stored.substr(2, 2));
}

void addLine(std::string& text, const std::string& line)
{
    // The leading blank stops a stored line from passing as a control line: "--- x" becomes " ---
    // x".
    if (readsAsControlLine(line)) {
        text += ' ';
    }
    text += line;
    text += kLineEnd;
}

void addArea(std::string& text, const ReportedArea& area)
{
    const std::string name = "Area " + trimmed(area.tickArea);
    const std::string description = trimmed(area.description);
    const std::string mark = area.isNew ? " (new area)" : "";
    if (description.empty()) {
        addLine(text, name + mark);
    } else if (name.size() + 3 + description.size() + mark.size() <= kWidth) {
        addLine(text, name + " - " + description + mark);
    } else {
        addLine(text, name + mark);
        addLine(text, std::string(kDescriptionIndent) + description);
    }
    addLine(text, "");
    for (const ReportedFile& file : area.files) {
        std::string name = trimmed(file.name);
        // A name longer than 12 is kept whole, which pushes the later columns right.
        if (name.size() < 12) {
            name.resize(12, ' ');
        }
        std::string size = std::to_string(file.size);
        if (size.size() < 10) {
            size.insert(0, 10 - size.size(), ' ');
        }
        addLine(text, trimmedRight(name + " " + size + "  " + shownDate(file.date)));
        for (const std::string& stored : file.description) {
            const std::string line = trimmedRight(lineSafe(stored));
            // A blank description line stays empty rather than being indented.
            addLine(text, line.empty() ? line : std::string(kDescriptionIndent) + line);
        }
    }
    addLine(text, "");
}

}  // namespace

bool readsAsControlLine(std::string_view line)
{
    if (!line.empty() && line.front() == '\x01') {
        return true;
    }
    if (line.starts_with(" * Origin:") || line.starts_with("---")) {
        return true;
    }
    constexpr std::string_view seenBy = "SEEN-BY:";
    // Only the first eight bytes are compared, after upperCase, against the upper-case marker.
    return line.size() >= seenBy.size() && upperCase(std::string(line.substr(0, seenBy.size()))) == seenBy;
}

std::string newFilesReport(std::chrono::year_month_day date, const std::vector<ReportedArea>& areas)
{
    std::string text;
    for (const ReportedArea& area : areas) {
        // Areas without files are skipped. If no area has files, the report is empty and has no
        // heading.
        if (area.files.empty()) {
            continue;
        }
        if (text.empty()) {
            addLine(text, "New files received " + twoDigits(static_cast<unsigned>(date.month())) + "/" +
                              twoDigits(static_cast<unsigned>(date.day())) + "/" +
                              twoDigits(static_cast<unsigned>(static_cast<int>(date.year()) % 100)));
            addLine(text, "");
        }
        addArea(text, area);
    }
    return text;
}

std::uint64_t reportLength(const std::string& hostPath)
{
    struct stat facts {};
    if (::stat(hostPath.c_str(), &facts) != 0) {
        // A missing report counts as length 0.
        if (errno == ENOENT) {
            return 0;
        }
        throw Error("Can't read the new-files report " + displayable(hostPath) + ": " + std::strerror(errno));
    }
    return static_cast<std::uint64_t>(facts.st_size);
}

void cutReportTo(const std::string& hostPath, std::uint64_t length)
{
    // Only shortens: a file already at or under the length, or a missing one, is left as it is.
    if (reportLength(hostPath) <= length) {
        return;
    }
    if (::truncate(hostPath.c_str(), static_cast<off_t>(length)) != 0) {
        throw Error("Can't write the new-files report " + displayable(hostPath) + ": " + std::strerror(errno));
    }
}

void appendToReport(const std::string& hostPath, const std::string& text)
{
    const auto fail = [&](int errorNumber) {
        throw Error("Can't write the new-files report " + displayable(hostPath) + ": " +
                    std::strerror(errorNumber));
    };
    // Non-blocking, so that a FIFO without a reader fails here rather than hanging the run.
    const int fd = ::open(hostPath.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0644);
    if (fd < 0) {
        fail(errno);
    }
    struct FdCloser {
        int fd;
        ~FdCloser() { ::close(fd); }
    } closer{fd};
    struct stat facts {};
    if (::fstat(fd, &facts) != 0) {
        fail(errno);
    }
    // A FIFO with a reader, a device or another non-regular file opens here but is refused.
    if (!S_ISREG(facts.st_mode)) {
        throw Error("Can't write the new-files report " + displayable(hostPath) + ": not a regular file");
    }
    if (const int error = writeAll(fd, text.data(), text.size()); error != 0) {
        fail(error);
    }
    // The run records in its journal that the report is written: it must be on the disk by then.
    if (::fsync(fd) != 0) {
        fail(errno);
    }
    // Closing explicitly lets a close failure be reported. Setting fd to -1 keeps the closer from
    // closing the descriptor a second time.
    if (::close(closer.fd) != 0) {
        closer.fd = -1;
        fail(errno);
    }
    closer.fd = -1;
}
