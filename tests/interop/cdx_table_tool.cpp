// Test helper: runs one table operation through the table layer (Database), with production
// indexes maintained, so that the interop tests can check the index afterwards with index_dump.
//   cdx_table_tool TABLE append FIELD=TEXT ...      appendBlank, then the fields
//   cdx_table_tool TABLE appendcopy RECNO FIELD=TEXT ...   appendStart from RECNO's buffer, append()
//   cdx_table_tool TABLE set RECNO FIELD=TEXT ...
//   cdx_table_tool TABLE delete|recall|insertblank RECNO
//   cdx_table_tool TABLE pack | sort FIELD | rebuild
//   cdx_table_tool TABLE dumptags CDX    every tag as read by this layer: "TAG <name> <C|N|?>", then
//                                        "<key in hex> <recno>" per entry ('?': an expression we do not
//                                        evaluate, whose keys are shown with blank padding)
// Texts are stored as given: right-justified in N fields, left-justified elsewhere.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "data/database.h"
#include "errors/error.h"
#include "xbase/cdx/production_index.h"
#include "xbase/cdx/tag_definition.h"
#include "xbase/table.h"

namespace {

void assignFields(Database& db, int argc, char** argv, int first) {
    for (int i = first; i < argc; ++i) {
        const std::string arg = argv[i];
        const size_t eq = arg.find('=');
        DataField& f = db.field(arg.substr(0, eq));
        std::string text = arg.substr(eq + 1).substr(0, size_t(f.length()));
        const size_t pad = size_t(f.length()) - text.size();
        text = f.type() == 'N' ? std::string(pad, ' ') + text : text + std::string(pad, ' ');
        std::memcpy(f.contents(), text.data(), text.size());
        f.markChanged();
    }
}

int dumpTags(const std::string& tablePath, const std::string& cdxPath) {
    const auto table = xbase::Table::open(tablePath);
    const xbase::cdx::CdxFile file(cdxPath);
    for (const xbase::cdx::TagHeader& tag : xbase::cdx::readTagDirectory(file)) {
        char kind = '?';
        unsigned char pad = ' ';
        try {
            const xbase::cdx::TagDefinition definition(tag, table->layout());
            pad = definition.pad();
            kind = pad == ' ' ? 'C' : 'N';
        } catch (const DatabaseError&) {
        }
        std::printf("TAG %s %c\n", tag.name.c_str(), kind);
        for (const auto& e : xbase::cdx::readAllEntries(file, tag.root, tag.keyLength, pad)) {
            for (unsigned char c : e.key) std::printf("%02x", c);
            std::printf(" %u\n", e.recno);
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: cdx_table_tool TABLE COMMAND ...\n");
        return 2;
    }
    const std::string table = argv[1], command = argv[2];
    try {
        if (command == "dumptags") return dumpTags(table, argv[3]);
        if (command == "rebuild") {
            xbase::cdx::rebuildProductionIndex(table);
            return 0;
        }
        Database db(table);
        db.open();
        if (command == "append") {
            db.appendBlank();
            assignFields(db, argc, argv, 3);
        } else if (command == "appendcopy") {
            db.go(std::atol(argv[3]));
            db.appendStart();
            assignFields(db, argc, argv, 4);
            db.append();
        } else if (command == "set") {
            db.go(std::atol(argv[3]));
            assignFields(db, argc, argv, 4);
        } else if (command == "delete") {
            db.go(std::atol(argv[3]));
            db.deleteRecord();
        } else if (command == "recall") {
            db.go(std::atol(argv[3]));
            db.recall();
        } else if (command == "insertblank") {
            db.go(std::atol(argv[3]));
            db.insertBlank();
        } else if (command == "pack") {
            db.pack();
        } else if (command == "sort") {
            db.sort(argv[3]);
        } else {
            std::fprintf(stderr, "unknown command %s\n", command.c_str());
            return 2;
        }
        db.flush();   // a refused change surfaces here with its own message, not as a failed close
        db.close();
    } catch (const Error& e) {
        std::fprintf(stderr, "%s\n", e.message().c_str());
        return 1;
    }
    return 0;
}
