#pragma once
// The fields a sort run relies on in each BBS table, checked as the table is opened: a table that
// lacks one, or holds it with another type or too narrow, is refused with a message that names the
// table, the field and what is wrong, before the run writes anything on the strength of it. A field
// of width 0 would otherwise read as blank in every record, and a list whose names all read blank
// would have every entry purged as "not found".
class Database;

// The file lists (the TIC list and every area's): ENTRYTYPE N 2, DOSNAME C 12 or wider, SIZE N,
// DATE D, DESCRIPTIO C, DLCOUNT N. `shownName` is the name the message gives the table.
void checkFileListFields(Database& list, const char* shownName = nullptr);
void checkTickAreaFields(Database& tickAreas);     // CTL\_TNAMES: TICKAREA, DISKNAME, DIRPATH, DIRFILE
void checkDiskFields(Database& disks);             // CTL\_DNAMES: DISKNAME, DRIVELETTE, ONLINE, CDROM, DISKNUMBER
void checkGlobalSettingsFields(Database& settings); // CTL\_GSET: HIGHDIR
void checkFileAreaFields(Database& areas);         // AREAS\<file area>: DIRFILE, DISKNAME, DIRPATH, DIRDESC
