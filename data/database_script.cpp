// database_script: runs table operations read from standard input, one per line, through Database and
// DataField, so that tests in other languages can drive the engine and check the files it leaves.
//
//   field NAME TYPE LENGTH DECIMALS     addField            create PATH    setName + create
//   open PATH | close | top | go N | skip N | append | appendstart | appendend | insert
//   set FIELD TEXT (rest of the line, "\n" and "\\" decoded) | long FIELD N | double FIELD X
//   memo FIELD TEXT | delete | recall | sort FIELD | pack | lock | unlock | flush
//   dump     one JSON object per record: {"recno":1,"deleted":false,"fields":{...},"memos":{...}}
//            field texts raw (bytes as \u00XX), memos as their text; dumpfields leaves memos out
//   count    the record count on a line of its own
// A DatabaseError ends the run with its message on standard error and exit status 1.
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

#include "data/database.h"
#include "errors/error.h"
#include "xbase/table.h"

namespace {

std::string decode(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            char c = text[++i];
            out += c == 'n' ? '\n' : c == 'r' ? '\r' : c;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string json(const std::string& bytes)
{
    std::string out = "\"";
    for (unsigned char c : bytes) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

void dump(Database& db, bool withMemos)
{
    xbase::Table* table = db.handle();
    for (db.top(); !db.eof(); db.skip(1)) {
        std::string fields, memos;
        for (std::size_t i = 0; i < table->layout().size(); ++i) {
            const xbase::FieldInfo& f = table->layout()[i];
            std::string raw(table->recordBuffer() + f.offset, static_cast<std::size_t>(f.length));
            fields += (fields.empty() ? "" : ",") + json(f.name) + ":" + json(raw);
            if (withMemos && f.type == 'M')
                memos += (memos.empty() ? "" : ",") + json(f.name) + ":" + json(table->memo(static_cast<int>(i)));
        }
        std::cout << "{\"recno\":" << db.recordNumber() << ",\"deleted\":" << (db.isDeleted() ? "true" : "false")
                  << ",\"fields\":{" << fields << "},\"memos\":{" << memos << "}}\n";
    }
}

void run(Database& db, const std::string& line)
{
    std::istringstream words(line);
    std::string command, name;
    words >> command;
    auto rest = [&] {
        std::string text;
        std::getline(words, text);
        if (!text.empty() && text[0] == ' ') text.erase(0, 1);
        return decode(text);
    };
    if (command.empty() || command[0] == '#') return;
    if (command == "field") {
        std::string type;
        int length = 0, decimals = 0;
        words >> name >> type >> length >> decimals;
        db.addField(name, type.at(0), length, decimals);
    } else if (command == "create") {
        db.setName(rest());
        db.create();
    } else if (command == "open") {
        db.setName(rest());
        db.open();
    } else if (command == "close") {
        db.close();
    } else if (command == "top") {
        db.top();
    } else if (command == "go") {
        long n = 0;
        words >> n;
        db.go(n);
    } else if (command == "skip") {
        long n = 1;
        words >> n;
        db.skip(n);
    } else if (command == "append") {
        db.appendBlank();
    } else if (command == "appendstart") {
        db.appendStart();
    } else if (command == "appendend") {
        db.append();
    } else if (command == "insert") {
        db.insertBlank();
    } else if (command == "set") {
        words >> name;
        db.field(name).assign(rest());
    } else if (command == "long") {
        long v = 0;
        words >> name >> v;
        db.field(name).assignLong(v);
    } else if (command == "double") {
        double v = 0;
        words >> name >> v;
        db.field(name).assignDouble(v);
    } else if (command == "memo") {
        words >> name;
        xbase::Table* table = db.handle();
        db.field(name);   // the usual messages for a closed table or a missing field
        table->setMemo(table->fieldIndex(name), rest());
    } else if (command == "delete") {
        db.deleteRecord();
    } else if (command == "recall") {
        db.recall();
    } else if (command == "sort") {
        words >> name;
        db.sort(name);
    } else if (command == "pack") {
        db.pack();
    } else if (command == "lock") {
        db.lockFile();
    } else if (command == "unlock") {
        db.unlockFile();
    } else if (command == "flush") {
        db.flush();
    } else if (command == "dump") {
        dump(db, true);
    } else if (command == "dumpfields") {
        dump(db, false);
    } else if (command == "count") {
        std::cout << db.recordCount() << "\n";
    } else {
        throw Error("unknown command: " + command);
    }
}

}  // namespace

int main()
{
    Database db;
    std::string line;
    try {
        while (std::getline(std::cin, line)) run(db, line);
        db.close();
    } catch (const Error& e) {
        std::cerr << e.message() << "\n";
        return 1;
    }
    return 0;
}
