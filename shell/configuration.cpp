#include "shell/configuration.h"

#include <cerrno>
#include <cstring>

#include "data/file_helpers.h"
#include "errors/error.h"

void loadConfiguration(Application& application)
{
    Database& table = application.configurationTable;
    if (const int error = accessError(table.fileName()); error != 0) {
        // Only a table that is really not there is made afresh: after any other failure a new one
        // would replace the sysop's settings with empty ones.
        if (error != ENOENT)
            throw Error(table.fileName() + ": " + std::strerror(error));
        createConfiguration(application);
        return;
    }
    table.open();
    if (table.eof()) {
        // What a first start cut short before its record reached the disk left behind (REVISION would
        // read as blank and refuse every later start without saying why).
        table.close();
        throw Error(table.fileName() + " holds no record: delete it and start Quillon again to make a new "
                    "one (then set VELSETPATH and TICAREA), or add one record with REVISION 1.000 to it.");
    }
    if (table.field("REVISION").asDouble() < application.revision)
        throw Error("REVISION");
    readSettings(application);
    table.close();
}

void readSettings(Application& application)
{
    Database& table = application.configurationTable;
    table.field("VELSETPATH").get(application.velsetPath, StripMode::both);
    table.field("TICAREA").get(application.ticArea, StripMode::both);
}

void createConfiguration(Application& application)
{
    dosCreateDir("CTL");   // may exist already
    Database& table = application.configurationTable;
    table.addField("REVISION", 'N', 6, 3);
    table.addField("VELSETPATH", 'C', 45, 0);
    table.addField("TICAREA", 'C', 8, 0);
    table.create();
    table.appendBlank();
    table.field("REVISION").assignDouble(application.revision);
    table.field("VELSETPATH").assign(application.velsetPath);
    table.field("TICAREA").assign(application.ticArea);
    // On the disk before anything else happens: a first start ended by a signal (a closed window, a
    // dropped connection) must not leave a table without its record.
    table.sync();
}
