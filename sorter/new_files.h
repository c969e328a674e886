#pragma once
// What the new-files report (report/new_files_report.h) says of the files a sort placed, read from
// the BBS's tables: a file's listing as its list now holds it, and an area's description.
#include <cstdint>
#include <string>
#include <vector>

#include "report/new_files_report.h"

class Database;
struct SorterSettings;

// A placed file as the report shows it: DATE of its file record and DESCRIPTIO of each of its records,
// read from the record images of its listing (deletion flag first) by the fields of `list`, an open
// file list of the images' layout.
ReportedFile reportedFile(Database& list, const std::string& name, std::uint64_t size,
                          const std::vector<std::string>& images);

// DIRDESC of the file-area record that names the list (DIRFILE, ignoring case and blanks): the table of
// the file area for new areas first, then every other table of AREAS\. Empty when none names it; a
// table that cannot be read is passed over.
std::string areaDescription(const SorterSettings& settings, const std::string& listName);
