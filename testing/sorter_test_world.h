#pragma once
// A small BBS for one test: home BBS/ in a temporary directory, one disk MAIN without drive letter,
// the TIC area (tick area DEFAULT, list FE000001.DBF, directory BBS/TIC) and the area UTILS (list
// FE000002.DBF, directory BBS/UTILS), HIGHDIR 2, file area TICFILES. Transcripts are captured.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "data/database.h"
#include "sorter/retry_prompt.h"
#include "sorter/sort_run.h"
#include "sorter/sorter_settings.h"
#include "testing/bbs_builder.h"
#include "testing/temporary_directory.h"

// One complete sort run, as the command line makes it.
inline void runOnce(const SorterSettings& settings, RetryPrompt& prompt)
{
    SortRun run(settings, prompt);
    run.open();
    run.run();
    run.close();
}

// Answers every question the same way and counts them.
class ScriptedRetryPrompt : public RetryPrompt {
public:
    explicit ScriptedRetryPrompt(Answer answer = Answer::giveUp) : answer_(answer) {}
    Answer askRetry(const std::string& listPath, const std::string& reason, int attempt) override
    {
        questions.push_back(listPath + ": " + reason);
        return attempt >= 5 ? Answer::giveUp : answer_;
    }
    std::vector<std::string> questions;

private:
    Answer answer_;
};

// One record of a file list as read back.
struct ListRecord {
    char type;
    std::string name;
    long size;
    std::string storedDate;
    std::string description;
    long downloads;
    bool deleted;
};

class SorterWorld : public ::testing::Test {
protected:
    SorterWorld(int tickAreaWidth = 20)
        : bbs(tmp / "BBS", "TICFILES", tickAreaWidth)
    {
        bbs.addDisk("MAIN", ' ');
        ticList = bbs.addArea("DEFAULT", "main ", dirPath("TIC"), 1, "Files from TIC echoes", tmp / "BBS/TIC");
        utilsList = bbs.addArea("UTILS", "MAIN", dirPath("UTILS"), 2, "Utilities", tmp / "BBS/UTILS");
        bbs.setHighDir(2);
        settings = {bbs.home(), "TICFILES"};
        saved = std::cout.rdbuf(transcript.rdbuf());
    }
    ~SorterWorld() override { std::cout.rdbuf(saved); }

    std::string dirPath(const std::string& name) const { return BbsBuilder::os2Path(tmp / "BBS/" + name) + "\\"; }

    // A file of `bytes` bytes dated year-month-day (noon, local time).
    std::string putFile(const std::string& relative, std::size_t bytes, int year = 2024, int month = 3, int day = 15)
    {
        const std::string path = tmp.write("BBS/" + relative, std::string(bytes, 'x'));
        BbsBuilder::setFileDate(path, year, month, day);
        return path;
    }
    bool exists(const std::string& relative) const { return std::filesystem::exists(tmp / ("BBS/" + relative)); }

    std::vector<ListRecord> readList(const std::string& listName)
    {
        Database list(bbs.listHostPath(listName));
        list.open();
        std::vector<ListRecord> records;
        for (list.top(); !list.eof(); list.skip()) {
            ListRecord record;
            record.type = list.field("ENTRYTYPE").charAt(1);
            list.field("DOSNAME").get(record.name, StripMode::both);
            record.size = list.field("SIZE").asLong();
            record.storedDate = std::string(list.field("DATE").contents(), 8);
            list.field("DESCRIPTIO").get(record.description, StripMode::both);
            record.downloads = list.field("DLCOUNT").asLong();
            record.deleted = list.isDeleted();
            records.push_back(record);
        }
        list.close();
        return records;
    }
    static std::vector<std::string> namesOf(const std::vector<ListRecord>& records)
    {
        std::vector<std::string> names;
        for (const ListRecord& r : records)
            names.push_back(std::string(1, r.type) + ":" + (r.type == '2' ? r.description : r.name));
        return names;
    }
    // The transcript without the summary line that ends every run (summaryLines() has those).
    std::vector<std::string> transcriptLines() const
    {
        std::vector<std::string> lines;
        for (std::string& line : allTranscriptLines())
            if (line.rfind("Summary: ", 0) != 0)
                lines.push_back(std::move(line));
        return lines;
    }
    // Each run's summary line, its duration replaced by "<S>".
    std::vector<std::string> summaryLines() const
    {
        static const std::regex duration(" [0-9]+\\.[0-9] s$");
        std::vector<std::string> summaries;
        for (const std::string& line : allTranscriptLines())
            if (line.rfind("Summary: ", 0) == 0)
                summaries.push_back(std::regex_replace(line, duration, " <S> s"));
        return summaries;
    }
    std::vector<std::string> allTranscriptLines() const
    {
        std::vector<std::string> lines;
        std::istringstream in(transcript.str());
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            lines.push_back(line);
        }
        return lines;
    }
    bool transcriptHas(const std::string& line) const
    {
        for (const std::string& l : transcriptLines())
            if (l == line)
                return true;
        return false;
    }
    long highDir()
    {
        Database settingsTable(bbs.home() + "CTL\\_GSET");
        settingsTable.open();
        const long value = settingsTable.field("HIGHDIR").asLong();
        settingsTable.close();
        return value;
    }

    TemporaryDirectory tmp;
    BbsBuilder bbs;
    std::string ticList;
    std::string utilsList;
    SorterSettings settings;
    ScriptedRetryPrompt prompt;
    std::ostringstream transcript;
    std::streambuf* saved;
};
