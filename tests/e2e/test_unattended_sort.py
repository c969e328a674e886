"""quillon /S on BBS trees written by third-party tools: transcript, files on disk, tables read back."""
import datetime
import os
import shutil
import subprocess
import tempfile

import pytest

from bbs_fixture import QUILLON, entries, entry, list_summary, marked, read_table, transcript_lines, write_table, DNAMES, FILE_LIST


def test_places_overwrites_and_sorts_with_header_lines_on_top(make_bbs):
    bbs = make_bbs()
    bbs.put_file("TIC/B.ZIP", 2048)
    bbs.put_file("TIC/A.ZIP", 5000)
    bbs.put_file("TIC/KEEP.TXT", 10)
    bbs.put_file("UTILS/A.ZIP", 10)
    bbs.write_list("FE000001.DBF", entries(
        entry("B.ZIP", [marked("Bee utility", "utils"), "bee line 2"], size=2),
        entry("KEEP.TXT", ["no marker here"]),
        entry("A.ZIP", [marked("New A", "UTILS"), "new a 2", "new a 3"], size=5, downloads=0)))
    bbs.write_list("FE000002.DBF", entries(
        entry("", ["=== Utilities ==="], type_=0),
        entry("", ["--- header 2 ---"], type_=0),
        entry("C.ZIP", ["Sea", "sea 2"], downloads=3),
        entry("A.ZIP", ["Old A", "old a 2"], size=1, downloads=9, date=datetime.date(1995, 1, 1))))

    result = bbs.run("/S")

    assert result.returncode == 0, result.stderr
    assert result.stderr == b""
    tic = bbs.dirpath("TIC")
    utils = bbs.dirpath("UTILS")
    assert transcript_lines(result.stdout) == [
        "",
        "AUTO-CLEANING: <time>",
        "  Directory: TICFILES - FE000001.$$$",
        "  Disk: main",
        "  Scanning directory...",
        "B.ZIP        - utils",
        "  Moving: B.ZIP to " + utils,
        "  SKIPPING: KEEP.TXT    ",
        "A.ZIP        - UTILS",
        "  Moving: A.ZIP to " + utils,
        "  A.ZIP already exists - overwriting description.",
        "Sorting: " + bbs.home + "DIRFILES\\2\\FE000002.$$$",
    ]
    assert tic.endswith("TIC\\")
    assert not bbs.exists("TIC/B.ZIP") and not bbs.exists("TIC/A.ZIP")
    assert os.path.getsize(bbs.host("UTILS/A.ZIP")) == 5000          # the old file was replaced
    assert bbs.exists("TIC/KEEP.TXT")
    assert list_summary(bbs.list_path("FE000001.DBF")) == ["1:KEEP.TXT"]
    assert list_summary(bbs.list_path("FE000002.DBF")) == [
        "0:", "0:", "1:A.ZIP", "2:new a 2", "2:new a 3", "1:B.ZIP", "2:bee line 2", "1:C.ZIP", "2:sea 2"]
    records = read_table(bbs.list_path("FE000002.DBF"))
    assert [r["DESCRIPTIO"] for r in records[:2]] == ["=== Utilities ===", "--- header 2 ---"]
    a = records[2]
    assert (a["SIZE"], a["DLCOUNT"], a["DATE"]) == (5, 0, datetime.date(2024, 3, 15))
    assert a["DESCRIPTIO"].endswith("Undefined Tick Area: UTILS")
    assert read_table(bbs.list_path("FE000002.DBF"), deleted=True) == []
    leftovers = [n for n in os.listdir(bbs.host("DIRFILES/2")) if not n.endswith(".DBF")]
    assert leftovers == []


def test_new_areas_come_from_filebone_na_and_no(make_bbs):
    bbs = make_bbs()
    bbs.put_file("TIC/N1.ZIP", 10)
    bbs.put_file("TIC/O1.ZIP", 10)
    bbs.put_file("TIC/U1.ZIP", 10)
    bbs.write_filebone("; FidoNet filebone\r\nArea NAAREA 0 ! Alpha files from na  \r\n")
    bbs.write_filebone("AREA NOAREA 0 !  Beta files  \nAREA NAAREA 0 ! not this one\n", "filebone.no")
    bbs.write_list("FE000001.DBF", entries(
        entry("N1.ZIP", [marked("n1", "NAAREA")]),
        entry("O1.ZIP", [marked("o1", "NOAREA")]),
        entry("U1.ZIP", [marked("u1", "UNKNOWN")])))

    result = bbs.run("/S")

    assert result.returncode == 0, result.stderr
    lines = transcript_lines(result.stdout)
    assert lines[5:] == [
        "N1.ZIP       - NAAREA",
        "  Checking filebone.na for NAAREA",
        "*NEW AREA*  NAAREA",
        "  Creating: " + bbs.os2("BBS\\NAAREA"),
        "  Creating: " + bbs.home + "DIRFILES\\3\\FE000003.DBF",
        "  Moving: N1.ZIP to " + bbs.dirpath("NAAREA"),
        "O1.ZIP       - NOAREA",
        "  Checking filebone.na for NOAREA  Checking filebone.no for NOAREA",
        "*NEW AREA*  NOAREA",
        "  Creating: " + bbs.os2("BBS\\NOAREA"),
        "  Creating: " + bbs.home + "DIRFILES\\4\\FE000004.DBF",
        "  Moving: O1.ZIP to " + bbs.dirpath("NOAREA"),
        "U1.ZIP       - UNKNOWN",
        "  Checking filebone.na for UNKNOWN  Checking filebone.no for UNKNOWN",
        "Sorting: " + bbs.home + "DIRFILES\\3\\FE000003.$$$",
        "Sorting: " + bbs.home + "DIRFILES\\4\\FE000004.$$$",
    ]
    assert read_table(bbs.host("CTL/_GSET.DBF"))[0]["HIGHDIR"] == 4
    tnames = read_table(bbs.host("CTL/_TNAMES.DBF"))
    assert [(t["TICKAREA"], t["DIRFILE"], t["DIRPATH"], t["GROUPNAME"]) for t in tnames[2:]] == [
        ("NAAREA", "FE000003.DBF", bbs.dirpath("NAAREA"), ""),
        ("NOAREA", "FE000004.DBF", bbs.dirpath("NOAREA"), "")]
    areas = read_table(bbs.host("AREAS/TICFILES.DBF"))
    assert [a["DIRDESC"] for a in areas] == [
        "Alpha files from na", "Beta files", "Files from TIC echoes", "Utilities"]
    assert [a["SECURITY"] for a in areas] == [10, 10, 10, 10]      # inherited from the TIC area's record
    assert list_summary(bbs.list_path("FE000003.DBF")) == ["1:N1.ZIP"]
    assert list_summary(bbs.list_path("FE000004.DBF")) == ["1:O1.ZIP"]
    assert bbs.exists("NAAREA/N1.ZIP") and bbs.exists("NOAREA/O1.ZIP")
    assert bbs.exists("TIC/U1.ZIP")
    assert list_summary(bbs.list_path("FE000001.DBF")) == ["1:U1.ZIP"]



@pytest.mark.parametrize("drive,tic_record_listed", [(None, True), ("D", True), ("D", False)])
def test_a_new_area_is_a_sibling_of_the_tic_directory_on_its_disk(make_bbs, drive, tic_record_listed):
    bbs = make_bbs(drive=drive, disk_letter=drive or " ")
    if not tic_record_listed:
        bbs.area_records = bbs.area_records[1:]
        bbs.write_control_tables()
    bbs.set_high_dir(41)
    bbs.put_file("TIC/BIG.ZIP", 10)
    bbs.write_filebone("Area BIGDATA 0 ! Large data sets\n")
    bbs.write_list("FE000001.DBF", entry("BIG.ZIP", [marked("big", "BIGDATA")]))

    result = bbs.run("/S")

    assert result.returncode == 0, result.stderr
    assert transcript_lines(result.stdout)[5:] == [
        "BIG.ZIP      - BIGDATA",
        "  Checking filebone.na for BIGDATA",
        "*NEW AREA*  BIGDATA",
        "  Creating: " + bbs.os2("BBS\\BIGDATA"),
        "  Creating: " + bbs.home + "DIRFILES\\2\\FE000042.DBF",
        "  Moving: BIG.ZIP to " + bbs.os2("BBS\\BIGDATA") + "\\",
        "Sorting: " + bbs.home + "DIRFILES\\2\\FE000042.$$$",
    ]
    assert read_table(bbs.host("CTL/_GSET.DBF"))[0]["HIGHDIR"] == 42
    stored = bbs.dirpath("BIGDATA")
    assert not stored.startswith("D:")
    tnames = read_table(bbs.host("CTL/_TNAMES.DBF"))
    assert [(t["TICKAREA"], t["DISKNAME"], t["DIRPATH"], t["DIRFILE"]) for t in tnames[2:]] == [
        ("BIGDATA", "main", stored, "FE000042.DBF")]
    new = [a for a in read_table(bbs.host("AREAS/TICFILES.DBF")) if a["DIRFILE"] == "FE000042.DBF"]
    assert [(a["DISKNAME"], a["DIRPATH"], a["DIRDESC"]) for a in new] == [("main", stored, "Large data sets")]
    # Without the TIC directory's record there is nothing to inherit: only the four fields set are filled.
    assert new[0]["SECURITY"] == (10 if tic_record_listed else None)
    assert list_summary(bbs.list_path("FE000042.DBF")) == ["1:BIG.ZIP"]
    assert bbs.exists("BIGDATA/BIG.ZIP")

def test_cleaning_reports_and_corrects_and_keeps_files_it_could_not_match(make_bbs):
    bbs = make_bbs()
    bbs.put_file("TIC/size.zip", 10241)                                     # lower case on disk
    bbs.put_file("TIC/DATE.ZIP", 10, datetime.datetime(2023, 7, 4, 12, 0))
    bbs.put_file("TIC/NOTES", 10)
    bbs.put_file("TIC/README", 10)
    bbs.put_file("TIC/EXTRA.ZIP", 3000)
    bbs.put_file("TIC/.hidden", 10)
    bbs.write_list("FE000001.DBF", entries(
        entry("GONE.ZIP", ["gone", "gone 2"]),
        entry("SIZE.ZIP", ["size"], size=9),
        entry("DATE.ZIP", ["date"], size=1, date=datetime.date(1995, 12, 31)),
        entry("NOTES", ["listed without the dot"]),
        entry("README.", ["listed with the dot"])))

    result = bbs.run("/S")

    assert result.returncode == 0, result.stderr
    assert transcript_lines(result.stdout)[1:] == [
        "AUTO-CLEANING: <time>",
        "  Directory: TICFILES - FE000001.$$$",
        "  Disk: main",
        "  Scanning directory...",
        "    GONE.ZIP not found.",
        "    SIZE.ZIP:  Listed Size: 9",
        "                Actual Size: 11",
        "    DATE.ZIP:  Listed Date: 12/31/95",
        "                Actual Date: 07/04/23",
        "    NOTES not found.",
        "  SKIPPING: GONE.ZIP    ",
        "  SKIPPING: SIZE.ZIP    ",
        "  SKIPPING: DATE.ZIP    ",
        "  SKIPPING: NOTES       ",
        "  SKIPPING: README.     ",
    ]
    records = read_table(bbs.list_path("FE000001.DBF"))
    assert [(r["DOSNAME"], r["SIZE"], r["DATE"]) for r in records] == [
        ("SIZE.ZIP", 11, datetime.date(2024, 3, 15)),
        ("DATE.ZIP", 1, datetime.date(2023, 7, 4)),       # the file's own century, not 1923
        ("README.", 1, datetime.date(2024, 3, 15))]
    # Every file is still there: cleaning's "not found" never deletes, and type-4 entries go quietly.
    for name in ("size.zip", "DATE.ZIP", "NOTES", "README", "EXTRA.ZIP", ".hidden"):
        assert os.path.exists(os.path.join(bbs.host("TIC"), name)), name


def test_drive_letters_map_through_dosdevices(make_bbs):
    bbs = make_bbs(drive="C", disk_letter="C")
    assert bbs.home == "C:\\BBS\\"
    bbs.put_file("TIC/D.ZIP", 10)
    bbs.write_list("FE000001.DBF", entry("D.ZIP", [marked("d", "UTILS")]))

    result = bbs.run("/S")

    assert result.returncode == 0, result.stderr
    assert "  Moving: D.ZIP to C:\\BBS\\UTILS\\" in transcript_lines(result.stdout)
    assert bbs.exists("UTILS/D.ZIP")
    assert list_summary(bbs.list_path("FE000002.DBF")) == ["1:D.ZIP"]



def test_a_file_moves_on_its_drive_and_is_copied_to_another(make_bbs):
    bbs = make_bbs(drive="C", disk_letter="C")
    drive_e = tempfile.mkdtemp(prefix="qe", dir="/dev/shm")       # another file system: rename fails
    try:
        os.symlink(drive_e, os.path.join(bbs.prog, "dosdevices", "e:"))
        os.makedirs(os.path.join(drive_e, "FAR"))
        write_table(bbs.host("CTL/_DNAMES.DBF"), DNAMES, [
            {"DISKNAME": "MAIN", "DRIVELETTE": "C", "ONLINE": True, "CDROM": False, "DISKNUMBER": 1},
            {"DISKNAME": "OTHER", "DRIVELETTE": "E", "ONLINE": True, "CDROM": False, "DISKNUMBER": 2}])
        bbs.tnames.append({"TICKAREA": "FAR", "DISKNAME": "OTHER", "DIRPATH": "\\FAR\\", "DIRFILE": "FE000003.DBF"})
        bbs.write_control_tables()
        bbs.write_list("FE000003.DBF", [])
        near = bbs.put_file("TIC/NEAR.ZIP", 1000)
        bbs.put_file("TIC/FAR.ZIP", 3000)
        near_inode = os.stat(near).st_ino
        bbs.write_list("FE000001.DBF", entries(entry("NEAR.ZIP", [marked("n", "UTILS")]),
                                               entry("FAR.ZIP", [marked("f", "FAR")])))

        result = bbs.run("/S")

        assert result.returncode == 0, result.stderr
        lines = transcript_lines(result.stdout)
        assert "  Moving: NEAR.ZIP to C:\\BBS\\UTILS\\" in lines
        assert "  Moving: FAR.ZIP to E:\\FAR\\" in lines
        assert os.stat(bbs.host("UTILS/NEAR.ZIP")).st_ino == near_inode          # moved, not copied
        far = os.path.join(drive_e, "FAR", "FAR.ZIP")
        assert os.path.getsize(far) == 3000 and not bbs.exists("TIC/FAR.ZIP")  # copied, source deleted
        assert os.path.getmtime(far) == datetime.datetime(2024, 3, 15, 12, 0).timestamp()
        assert list_summary(bbs.list_path("FE000003.DBF")) == ["1:FAR.ZIP"]
        assert list_summary(bbs.list_path("FE000001.DBF")) == []
    finally:
        shutil.rmtree(drive_e, ignore_errors=True)

def test_a_tree_stored_in_lower_case_is_found_through_upper_case_tables(make_bbs):
    bbs = make_bbs(case=str.lower)
    assert os.path.isdir(os.path.join(bbs.root, "bbs", "dirfiles", "2"))
    bbs.put_file("TIC/LOW.ZIP", 10)
    bbs.write_filebone("AREA NEWONE 0 ! New one\n")
    bbs.write_list("FE000001.DBF", entries(entry("LOW.ZIP", [marked("l", "UTILS")]),
                                           entry("NEW.ZIP", [marked("n", "NEWONE")])))
    bbs.put_file("TIC/NEW.ZIP", 10)

    result = bbs.run("/S")

    assert result.returncode == 0, result.stderr
    assert os.path.exists(os.path.join(bbs.root, "bbs", "utils", "LOW.ZIP"))
    # A replaced list is there once, in whichever spelling (no second copy in the tables' case).
    for digit, expected in (("2", ["1:LOW.ZIP"]), ("1", [])):
        names = os.listdir(os.path.join(bbs.root, "bbs", "dirfiles", digit))
        assert [n.upper() for n in names] == ["FE00000%s.DBF" % digit], names
        assert list_summary(os.path.join(bbs.root, "bbs", "dirfiles", digit, names[0])) == expected
    # A new area is made beside the existing lower-case directories, in the case the tables use.
    assert os.path.exists(os.path.join(bbs.root, "bbs", "NEWONE", "NEW.ZIP"))
    assert os.path.exists(os.path.join(bbs.root, "bbs", "dirfiles", "3", "FE000003.DBF"))


def test_missing_default_record_ends_with_exit_code_1_and_the_line_report(make_bbs):
    bbs = make_bbs()
    bbs.tnames[0]["TICKAREA"] = "NODEFAULT"
    bbs.write_control_tables()

    result = bbs.run("/S", "/S")

    assert result.returncode == 1
    assert result.stdout == b""
    assert result.stderr == b"\r\nCannot sort TICs, no \"DEFAULT\" TIC area."


def test_a_configuration_revision_below_one_ends_before_any_sort(make_bbs):
    bbs = make_bbs()
    bbs.write_config(" 0.500", bbs.home, "TICFILES")
    bbs.put_file("TIC/B.ZIP", 10)
    bbs.write_list("FE000001.DBF", entry("B.ZIP", [marked("b", "UTILS")]))

    result = bbs.run("/S")

    assert (result.returncode, result.stdout, result.stderr) == (1, b"", b"\r\nREVISION")
    assert bbs.exists("TIC/B.ZIP")


def test_first_start_in_an_empty_directory_creates_the_configuration(tmp_path):
    prog = tmp_path / "newprog"
    prog.mkdir()
    os.symlink(QUILLON, prog / "quillon")
    result = subprocess.run([str(prog / "quillon"), "/S"], cwd=str(tmp_path), stdin=subprocess.DEVNULL,
                            capture_output=True, timeout=30, start_new_session=True)
    # The configuration is made before the command line is looked at; the sort then has no BBS to go to.
    assert (result.returncode, result.stdout) == (1, b"")
    assert result.stderr.startswith(b"\r\nNo BBS home directory is configured")
    config = read_table(str(prog / "CTL" / "_GSET.DBF"))
    assert len(config) == 1
    assert (config[0]["REVISION"], config[0]["VELSETPATH"], config[0]["TICAREA"]) == (1.0, "", "")
    with open(prog / "CTL" / "_GSET.DBF", "rb") as f:
        data = f.read()
    header_length = int.from_bytes(data[8:10], "little")
    assert data[header_length + 1:header_length + 7] == b" 1.000"
    assert not (tmp_path / "CTL").exists()          # made in the program's directory, not the caller's


def test_two_sort_switches_make_two_complete_runs(make_bbs):
    bbs = make_bbs()
    bbs.put_file("TIC/B.ZIP", 10)
    bbs.write_list("FE000001.DBF", entry("B.ZIP", [marked("b", "UTILS")]))

    result = bbs.run("/s", "ignored", "/Sort")

    assert result.returncode == 0, result.stderr
    lines = transcript_lines(result.stdout)
    assert lines.count("AUTO-CLEANING: <time>") == 2
    assert lines[lines.index("AUTO-CLEANING: <time>", 2) - 1] == ""
    assert lines[-1] == "  Scanning directory..."
    assert list_summary(bbs.list_path("FE000002.DBF")) == ["1:B.ZIP"]


def test_names_from_outside_never_leave_their_directories(make_bbs):
    bbs = make_bbs()
    bbs.put_file("OUTSID.ZI", 10)
    bbs.put_file("TIC/X.ZIP", 10)
    bbs.write_filebone("AREA ..\\ESCAPE 0 ! climbing out\n")
    bbs.write_list("FE000001.DBF", entries(
        entry("..\\OUTSID.ZI", [marked("o", "UTILS")]),
        entry("X.ZIP", [marked("x", "..\\ESCAPE")])))

    result = bbs.run("/S")

    assert result.returncode == 0, result.stderr
    lines = transcript_lines(result.stdout)
    assert "  REFUSED: \"..\\OUTSID.ZI\" is not a plain file name; the entry stays in the TIC area." in lines
    assert ("  REFUSED: tick area name \"..\\ESCAPE\" is not a plain directory name; "
            "the entry stays in the TIC area.") in lines
    assert bbs.exists("OUTSID.ZI") and bbs.exists("TIC/X.ZIP")
    assert not os.path.exists(os.path.join(bbs.root, "ESCAPE"))
    assert read_table(bbs.host("CTL/_GSET.DBF"))[0]["HIGHDIR"] == 2
    assert list_summary(bbs.list_path("FE000002.DBF")) == []


def test_stale_working_copies_nobody_locks_are_replaced_by_fresh_copies(make_bbs):
    bbs = make_bbs()
    bbs.put_file("TIC/B.ZIP", 10)
    bbs.write_list("FE000001.DBF", entry("B.ZIP", [marked("b", "UTILS")]))
    bbs.write_list("FE000002.DBF", entry("OLD.ZIP", ["listed"]))
    bbs.put_file("UTILS/OLD.ZIP", 10)
    for list_name in ("FE000001.DBF", "FE000002.DBF"):     # remnants of an earlier run, not locked
        remnant = os.path.join(bbs.root, "remnant.dbf")
        write_table(remnant, FILE_LIST, entry("STALE.ZIP", ["remnant"]))
        os.rename(remnant, bbs.list_path(list_name)[:-3] + "$$$")

    result = bbs.run("/S")

    assert result.returncode == 0, result.stderr
    assert not any("STALE" in line or "RESTORED" in line for line in transcript_lines(result.stdout))
    assert list_summary(bbs.list_path("FE000001.DBF")) == []
    assert list_summary(bbs.list_path("FE000002.DBF")) == ["1:B.ZIP", "1:OLD.ZIP"]
    for digit in "12":
        assert [n for n in os.listdir(bbs.host("DIRFILES/" + digit)) if not n.endswith(".DBF")] == []


def test_more_areas_than_open_files_allow_are_put_in_place_early_and_every_file_is_listed(make_bbs):
    # 150 areas, one file each, under a hard limit of 100 open files: about a dozen working copies
    # can be open at once, so the earliest areas go into place while the walk goes on.
    import resource
    bbs = make_bbs()
    areas = 150
    bbs.set_high_dir(areas + 2)
    placed = []
    for n in range(areas):
        list_name = bbs.add_area("AREA%03d" % n, "AREA%03d" % n, 3 + n, "Area %d" % n)
        bbs.write_list(list_name, [])
        bbs.put_file("TIC/F%03d.ZIP" % n, 1)
        placed.append(("F%03d.ZIP" % n, "AREA%03d" % n, list_name))
    bbs.write_control_tables()
    bbs.write_list("FE000001.DBF", entries(*[entry(name, [marked(name, area)]) for name, area, _ in placed]))

    def few_open_files():
        resource.setrlimit(resource.RLIMIT_NOFILE, (100, 100))

    result = subprocess.run([os.path.join(bbs.root, "prog", "quillon"), "/S"], cwd=os.path.join(bbs.root, "elsewhere"),
                            stdin=subprocess.DEVNULL, capture_output=True, preexec_fn=few_open_files, timeout=120)

    assert result.returncode == 0, result.stderr
    assert os.listdir(bbs.host("TIC")) == []
    for name, area, list_name in placed:
        assert os.path.exists(bbs.host(area + "/" + name))
        assert list_summary(bbs.list_path(list_name)) == ["1:" + name]
    assert list_summary(bbs.list_path("FE000001.DBF")) == []
