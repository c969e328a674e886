#include "shell/configuration.h"

#include <cerrno>
#include <cstring>

#include "data/file_helpers.h"
#include "errors/error.h"

void loadConfiguration(Application& application)
{
    Database& table = application.configurationTable;
    if (fileAccess(table.fileName()) != 0) {
        // Only a table that is really not there is made afresh: after any other failure a new one
        // would replace the sysop's settings with empty ones.
        if (errno != ENOENT)
            throw Error(table.fileName() + ": " + std::strerror(errno));
        createConfiguration(application);
        return;
    }
    table.open();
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
}
