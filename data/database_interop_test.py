"""Tables go both ways between our engine and the third-party readers and writers: python3-dbf,
python3-dbfread and pgdbf. The engine is driven through data/database_script (Database and DataField)."""
import datetime
import json
import os
import shutil
import struct
import subprocess

import dbf
import dbfread
import pytest

BUILD = os.environ.get("QUILLON_BUILD", "build")
SOURCE = os.environ.get("QUILLON_SOURCE", ".")
SCRIPT = os.path.join(BUILD, "data", "database_script")
FIXTURES = os.path.join(SOURCE, "xbase", "testdata")
CORPUS = "/work/shared/corpus"

FILE_LIST = """field ENTRYTYPE N 2 0
field DOSNAME C 12 0
field SIZE N 4 0
field DATE D 8 0
field DESCRIPTIO C 76 0
field DLCOUNT N 3 0
"""


def engine(*lines):
    result = subprocess.run([SCRIPT], input="\n".join(lines) + "\n", capture_output=True, text=True,
                            encoding="latin-1", timeout=120)
    assert result.returncode == 0, result.stderr
    return result.stdout


def engine_dump(path, memos=True):
    out = engine(f"open {path}", "dump" if memos else "dumpfields", "close")
    return [json.loads(line) for line in out.splitlines()]


def dbfread_table(path, **options):
    return dbfread.DBF(path, load=True, **options)


def python_dbf_rows(path):
    """(deleted, {field: value}) per record, read by python3-dbf."""
    table = dbf.Table(path)
    table.open(dbf.READ_ONLY)
    try:
        names = table.field_names
        return [(dbf.is_deleted(r), {n.upper(): r[n] for n in names}) for r in table]
    finally:
        table.close()


def check_header(path, count):
    """Count, file size and the end marker agree."""
    data = open(path, "rb").read()
    header_length, record_length = struct.unpack("<HH", data[8:12])
    assert struct.unpack("<I", data[4:8])[0] == count
    assert len(data) == header_length + count * record_length + 1
    assert data[-1] == 0x1A
    assert data[0] in (0x03, 0xF5)


def strip(value):
    return value.rstrip() if isinstance(value, str) else value


# ---- our tables, read by the others ----

def test_file_list_written_by_the_engine(tmp_path):
    path = tmp_path / "FE000001.DBF"
    engine(FILE_LIST + f"create {path}",
           "append", "long ENTRYTYPE 1", "set DOSNAME FILE1.ZIP", "long SIZE 123", "set DATE 12/31/95",
           "set DESCRIPTIO First file", "long DLCOUNT 5",
           "append", "long ENTRYTYPE 2", "set DESCRIPTIO second line",
           "append", "long ENTRYTYPE 1", "set DOSNAME GONE.ARJ", "long SIZE 99999", "set DATE 01-02-03",
           "delete",
           "append",
           "close")
    check_header(path, 4)

    table = dbfread_table(str(path))
    assert [dict(r) for r in table.records] == [
        {"ENTRYTYPE": 1, "DOSNAME": "FILE1.ZIP", "SIZE": 123, "DATE": datetime.date(1995, 12, 31),
         "DESCRIPTIO": "First file", "DLCOUNT": 5},
        {"ENTRYTYPE": 2, "DOSNAME": "", "SIZE": None, "DATE": None, "DESCRIPTIO": "second line", "DLCOUNT": None},
        {"ENTRYTYPE": None, "DOSNAME": "", "SIZE": None, "DATE": None, "DESCRIPTIO": "", "DLCOUNT": None},
    ]
    # A size that does not fit is stored as asterisks; dbfread reads those as no value.
    assert [dict(r) for r in table.deleted] == [
        {"ENTRYTYPE": 1, "DOSNAME": "GONE.ARJ", "SIZE": None, "DATE": datetime.date(1903, 1, 2),
         "DESCRIPTIO": "", "DLCOUNT": None}]

    rows = python_dbf_rows(str(path))
    assert [d for d, _ in rows] == [False, False, True, False]
    assert {k: strip(v) for k, v in rows[0][1].items()} == {
        "ENTRYTYPE": 1, "DOSNAME": "FILE1.ZIP", "SIZE": 123, "DATE": datetime.date(1995, 12, 31),
        "DESCRIPTIO": "First file", "DLCOUNT": 5}
    assert strip(rows[2][1]["DOSNAME"]) == "GONE.ARJ"


def test_configuration_table_written_by_the_engine(tmp_path):
    path = tmp_path / "_GSET.DBF"
    engine("field REVISION N 6 3", "field VELSETPATH C 45 0", "field TICAREA C 8 0", f"create {path}",
           "append", "double REVISION 1.0", "set VELSETPATH C:\\\\VELSET\\\\", "set TICAREA TICS", "close")
    check_header(path, 1)
    data = open(path, "rb").read()
    assert data.endswith(b"  1.000C:\\VELSET\\" + b" " * 35 + b"TICS    \x1a")
    assert [dict(r) for r in dbfread_table(str(path)).records] == [
        {"REVISION": 1.0, "VELSETPATH": "C:\\VELSET\\", "TICAREA": "TICS"}]
    ((deleted, values),) = python_dbf_rows(str(path))
    assert not deleted
    assert {k: strip(v) for k, v in values.items()} == {"REVISION": 1.0, "VELSETPATH": "C:\\VELSET\\",
                                                        "TICAREA": "TICS"}


def test_table_with_every_field_type_and_memos(tmp_path):
    path = tmp_path / "NOTES.DBF"
    engine("field NAME C 10 0", "field PRICE N 8 2", "field DAY D 8 0", "field OK L 1 0", "field NOTES M 10 0",
           f"create {path}",
           "append", "set NAME first", "double PRICE -12.5", "set DAY 03/09/94", "long OK 1",
           "memo NOTES Hello\\r\\nWorld",
           "append", "set NAME second", "double PRICE 1234.567", "long OK 0", "memo NOTES gone", "delete",
           "append", "set NAME third",
           "close")
    check_header(path, 3)
    assert open(path, "rb").read()[0] == 0xF5
    fpt = next(p for p in os.listdir(tmp_path) if p.upper() == "NOTES.FPT")

    table = dbfread_table(str(path))
    assert [dict(r) for r in table.records] == [
        {"NAME": "first", "PRICE": -12.5, "DAY": datetime.date(1994, 3, 9), "OK": True, "NOTES": "Hello\r\nWorld"},
        {"NAME": "third", "PRICE": None, "DAY": None, "OK": None, "NOTES": None},
    ]
    assert [dict(r) for r in table.deleted] == [
        {"NAME": "second", "PRICE": 1234.57, "DAY": None, "OK": False, "NOTES": "gone"}]

    rows = python_dbf_rows(str(path))
    assert [d for d, _ in rows] == [False, True, False]
    assert strip(rows[0][1]["NOTES"]) == "Hello\r\nWorld"
    assert rows[0][1]["PRICE"] == -12.5

    pgdbf = subprocess.run(["pgdbf", "-P", "-m", str(tmp_path / fpt), str(path)], capture_output=True,
                           text=True, encoding="latin-1")
    assert pgdbf.returncode == 0, pgdbf.stderr
    assert "first" in pgdbf.stdout and "Hello" in pgdbf.stdout and "second" not in pgdbf.stdout


# ---- their tables, changed by our engine ----

def write_python_dbf_list(path, names):
    table = dbf.Table(str(path), "ENTRYTYPE N(2,0); DOSNAME C(12); SIZE N(4,0); DATE D; DESCRIPTIO C(76); "
                                 "DLCOUNT N(3,0)", dbf_type="db3")
    table.open(dbf.READ_WRITE)
    for i, name in enumerate(names, 1):
        table.append((1, name, i, datetime.date(1990 + i, i, i), f"about {name}", i))
    table.close()


def test_python_dbf_table_opens_changes_packs_and_sorts_in_the_engine(tmp_path):
    path = tmp_path / "LIST.DBF"
    write_python_dbf_list(path, ["ZETA.ZIP", "ALPHA.ZIP", "MIKE.ZIP", "BRAVO.ZIP", "KILO.ZIP"])
    before = engine_dump(path)
    assert [r["fields"]["DOSNAME"].rstrip() for r in before] == ["ZETA.ZIP", "ALPHA.ZIP", "MIKE.ZIP",
                                                                  "BRAVO.ZIP", "KILO.ZIP"]
    assert before[2]["fields"]["DATE"] == "19930303"
    engine(f"open {path}",
           "go 2", "set DESCRIPTIO changed by the engine",
           "skip 1", "delete",
           "append", "long ENTRYTYPE 1", "set DOSNAME CHARLIE.ZIP", "long SIZE 7", "set DATE 07/04/96",
           "pack", "sort DOSNAME", "close")
    check_header(path, 5)

    expected_names = ["ALPHA.ZIP", "BRAVO.ZIP", "CHARLIE.ZIP", "KILO.ZIP", "ZETA.ZIP"]
    table = dbfread_table(str(path))
    assert [r["DOSNAME"] for r in table.records] == expected_names
    assert table.deleted == []
    alpha, _, charlie = table.records[0], table.records[1], table.records[2]
    assert alpha["DESCRIPTIO"] == "changed by the engine" and alpha["DATE"] == datetime.date(1992, 2, 2)
    assert charlie["SIZE"] == 7 and charlie["DATE"] == datetime.date(1996, 7, 4) and charlie["DLCOUNT"] is None

    rows = python_dbf_rows(str(path))
    assert [strip(v["DOSNAME"]) for _, v in rows] == expected_names
    assert not any(d for d, _ in rows)
    # python3-dbf can go on appending to what we wrote.
    table = dbf.Table(str(path))
    table.open(dbf.READ_WRITE)
    table.append((1, "ECHO.ZIP", 1, None, "", 0))
    table.close()
    assert [r["fields"]["DOSNAME"].rstrip() for r in engine_dump(path)][-1] == "ECHO.ZIP"


def test_python_dbf_table_insert_and_recall_in_the_engine(tmp_path):
    path = tmp_path / "LIST.DBF"
    write_python_dbf_list(path, ["ONE", "TWO", "THREE"])
    engine(f"open {path}", "go 1", "delete", "go 2", "insert", "long ENTRYTYPE 0", "set DESCRIPTIO header",
           "go 1", "recall", "close")
    table = dbfread_table(str(path))
    assert [(r["ENTRYTYPE"], r["DOSNAME"]) for r in table.records] == [(1, "ONE"), (0, ""), (1, "TWO"),
                                                                        (1, "THREE")]


# ---- a FoxPro 2.x table with memo, built byte by byte ----

def test_foxpro_memo_fixture_opens_changes_and_packs_with_its_memo_file(tmp_path):
    shutil.copy(os.path.join(FIXTURES, "foxmemo.dbf"), tmp_path / "MEMO.DBF")
    shutil.copy(os.path.join(FIXTURES, "foxmemo.fpt"), tmp_path / "MEMO.FPT")
    path = tmp_path / "MEMO.DBF"
    assert engine_dump(path)[0]["memos"] == {"DESC": "Hello"}
    engine(f"open {path}", "set NAME CHANGED", "append", "set NAME NEW.ZIP", "long SIZE 3",
           "memo DESC a second memo, longer than one block of sixty-four bytes, so it takes two",
           "pack", "close")
    check_header(path, 2)
    table = dbfread_table(str(path))
    assert [(r["NAME"], r["SIZE"], r["DESC"]) for r in table.records] == [
        ("CHANGED", 42, "Hello"),
        ("NEW.ZIP", 3, "a second memo, longer than one block of sixty-four bytes, so it takes two")]
    assert table.deleted == []
    pgdbf = subprocess.run(["pgdbf", "-P", "-m", str(tmp_path / "MEMO.FPT"), str(path)], capture_output=True,
                           text=True)
    assert pgdbf.returncode == 0, pgdbf.stderr
    assert "CHANGED\t42\t2024-03-09\tt\tHello" in pgdbf.stdout
    assert "NEW.ZIP\t3\t" in pgdbf.stdout and "sixty-four" in pgdbf.stdout
    rows = python_dbf_rows(str(path))
    assert [strip(v["DESC"]) for _, v in rows] == ["Hello", table.records[1]["DESC"]]


# ---- real third-party tables: our reading agrees with dbfread's, byte for byte ----

CORPUS_FILES = ["dbase_03.dbf", "dbase_03_cyrillic.dbf", "rooms.dbf", "dbase_f5.dbf", "dbase_83.dbf",
                "dbase_8b.dbf", "dbase_30.dbf", "afox5.dbf", "dbase_31.dbf", "cp1251.dbf", "calls.dbf",
                "contacts.dbf", "setup.dbf", "types.dbf"]


@pytest.mark.parametrize("name", CORPUS_FILES)
def test_corpus_reads_as_dbfread_reads_it(name, tmp_path):
    path = os.path.join(CORPUS, name)
    if not os.path.exists(path):
        pytest.skip(f"the corpus is not here: {path}")
    ours = engine_dump(path, memos=False)
    theirs = dbfread_table(path, raw=True, ignore_missing_memofile=True, encoding="latin-1")
    to_text = lambda record: {k: v.decode("latin-1") for k, v in record.items()}
    assert [r["fields"] for r in ours if not r["deleted"]] == [to_text(r) for r in theirs.records]
    assert [r["fields"] for r in ours if r["deleted"]] == [to_text(r) for r in theirs.deleted]


def test_corpus_memos_read_as_dbfread_reads_them():
    path = os.path.join(CORPUS, "dbase_f5.dbf")
    if not os.path.exists(path):
        pytest.skip(f"the corpus is not here: {path}")
    ours = [r["memos"]["OBSE"] for r in engine_dump(path)]
    theirs = [r["OBSE"] or "" for r in dbfread_table(path, encoding="latin-1").records]
    assert ours == theirs
    assert sum(1 for m in ours if m) > 0
