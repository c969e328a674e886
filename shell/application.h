#pragma once
// Application: the program's own settings, as the configuration table CTL\_GSET.DBF in the program's
// directory holds them, and that table. main owns the one instance for the length of the run.
#include <string>

#include "data/database.h"
#include "sorter/sorter_settings.h"

// The program revision: the banner and --version show it; settings tables of a lower REVISION are refused.
constexpr float programRevision = 1.0f;

class Application {
public:
    Application() : configurationTable("CTL\\_GSET") {}
    virtual ~Application() = default;
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // What a sort run needs of the configuration.
    SorterSettings sorterSettings() const { return {velsetPath, ticArea}; }

    Database configurationTable;   // closed except while it is created, loaded or edited
    const float revision = programRevision;
    std::string velsetPath;        // VELSETPATH: the BBS home directory, ending in a backslash
    std::string ticArea;           // TICAREA: the file area that receives directories for new tick areas
};
