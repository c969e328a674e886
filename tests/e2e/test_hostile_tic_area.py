"""quillon /S on TIC areas and tables that someone else wrote: what the FidoNet side may send (filebone
lists naming the BBS's own directories, names no client can open, symlinks and FIFOs), damaged tables,
and BBS homes whose paths hold a dot or a blank."""
import os
import struct

import pytest

from bbs_fixture import entries, entry, list_summary, marked, operations_of_a_run, read_table, transcript_lines


def snapshot(*paths):
    contents = {}
    for path in paths:
        with open(path, "rb") as f:
            contents[path] = f.read()
    return contents


def assert_unchanged(before):
    assert snapshot(*before) == before


def control_tables(bbs):
    return [bbs.host(p) for p in ("CTL/_TNAMES.DBF", "CTL/_GSET.DBF", "CTL/_DNAMES.DBF", "AREAS/TICFILES.DBF")]


# Each case: the tick area the filebone list announces, the file sent to it, what the refusal says the
# directory is, and how the tree is prepared (symlinks beside the TIC directory, another area's record).
def link_home_entry(bbs, name, target):
    os.symlink(target, bbs.host(name))


CONTROL_DIRECTORY_CASES = {
    "tick-area table directory": ("CTL", "_TNAMES.DBF", "the BBS's table directory", None),
    "in other letter case": ("CTL", "_TNAMES.DBF", "the BBS's table directory", "lower-case tree"),
    "file-area table directory": ("AREAS", "TICFILES.DBF", "the BBS's table directory", None),
    "list directory": ("DIRFILES", "FE000001.DBF", "the BBS's table directory", None),
    "through a symlink": ("LINKED", "_TNAMES.DBF", "the BBS's table directory",
                          lambda bbs: link_home_entry(bbs, "LINKED", bbs.host("CTL"))),
    "below a table directory through a symlink": (
        "DEEPER", "FE000001.DBF", "the BBS's table directory",
        lambda bbs: link_home_entry(bbs, "DEEPER", bbs.host("DIRFILES/1"))),
    "the TIC directory": ("TIC", "X.ZIP", "the TIC directory", None),
    "the home directory": ("HOMELINK", "X.ZIP", "the BBS home directory",
                           lambda bbs: link_home_entry(bbs, "HOMELINK", bbs.home_host)),
    "the program directory": ("PROGLINK", "X.ZIP", "the program directory",
                              lambda bbs: link_home_entry(bbs, "PROGLINK", bbs.prog)),
    "the program's settings": ("SETTINGS", "_GSET.DBF", "the program's settings directory",
                               lambda bbs: link_home_entry(bbs, "SETTINGS", os.path.join(bbs.prog, "CTL"))),
    "another area's directory": ("PCGAMES", "X.ZIP", "already the directory of tick area GAMES", None),
}


@pytest.mark.parametrize("case", CONTROL_DIRECTORY_CASES, ids=list(CONTROL_DIRECTORY_CASES))
def test_a_filebone_list_cannot_make_the_bbs_own_directories_new_areas(make_bbs, case):
    area, file_name, refusal, prepare = CONTROL_DIRECTORY_CASES[case]
    if prepare == "lower-case tree":     # the tables name CTL, the disk holds ctl
        bbs = make_bbs(case=str.lower)
        prepare = None
    else:
        bbs = make_bbs()
    bbs.add_area("GAMES", "PCGAMES", 3, "Games")
    bbs.write_control_tables()
    bbs.write_list("FE000003.DBF", [])
    bbs.set_high_dir(3)
    if prepare:
        prepare(bbs)
    bbs.put_file("TIC/" + file_name, 100)
    bbs.put_file("TIC/GOOD.ZIP", 10)
    bbs.write_filebone("AREA %s 0 ! Hostile area\r\n" % area)
    bbs.write_list("FE000001.DBF", entries(
        entry(file_name.upper(), [marked("attack", area)]),
        entry("GOOD.ZIP", [marked("good", "UTILS")])))
    before = snapshot(*control_tables(bbs), os.path.join(bbs.prog, "CTL", "_GSET.DBF"),
                      bbs.list_path("FE000002.DBF"))
    del before[bbs.list_path("FE000002.DBF")]   # receives GOOD.ZIP

    result = bbs.run("/S", timeout=60)

    assert result.returncode == 0, result.stderr
    lines = transcript_lines(result.stdout)
    refused = [line for line in lines if line.startswith("  REFUSED: directory ")]
    assert len(refused) == 1, lines
    assert refusal in refused[0] and refused[0].endswith("; the entry stays in the TIC area."), refused
    assert not any(line.startswith("*NEW AREA*") for line in lines)
    assert_unchanged(before)
    assert os.path.getsize(bbs.host("TIC/" + file_name)) == 100
    assert list_summary(bbs.list_path("FE000001.DBF")) == ["1:" + file_name.upper()]
    assert list_summary(bbs.list_path("FE000002.DBF")) == ["1:GOOD.ZIP"]     # the run went on


def test_no_placement_writes_into_a_table_directory_whatever_a_record_says(make_bbs):
    bbs = make_bbs()
    bbs.tnames.append({"TICKAREA": "PLANTED", "DISKNAME": "MAIN", "DIRPATH": bbs.dirpath("ctl"),
                       "DIRFILE": "FE000003.DBF"})
    bbs.write_control_tables()
    bbs.write_list("FE000003.DBF", [])
    bbs.put_file("TIC/_TNAMES.DBF", 100)
    bbs.write_list("FE000001.DBF", entry("_TNAMES.DBF", [marked("planted", "PLANTED")]))
    before = snapshot(*control_tables(bbs))

    result = bbs.run("/S")

    assert result.returncode == 0, result.stderr
    lines = transcript_lines(result.stdout)
    assert any(line.startswith("ERROR: Cannot move a file into ") and "the BBS's table directory" in line
               for line in lines), lines
    assert_unchanged(before)
    assert bbs.exists("TIC/_TNAMES.DBF")
    assert list_summary(bbs.list_path("FE000001.DBF")) == ["1:_TNAMES.DBF"]


NAME_CASES = [
    # (tick area, DOSNAME, what the REFUSED line names)
    ("*", "A.ZIP", 'tick area name "*"'),
    ("FILES?", "A.ZIP", 'tick area name "FILES?"'),
    ("CON", "A.ZIP", 'tick area name "CON"'),
    ("COM1.ZIP", "A.ZIP", 'tick area name "COM1.ZIP"'),
    ("NUL.", "A.ZIP", 'tick area name "NUL."'),
    (".HIDDEN", "A.ZIP", 'tick area name ".HIDDEN"'),
    ('A"B', "A.ZIP", 'tick area name "A"B"'),
    ("A|B", "A.ZIP", 'tick area name "A|B"'),
    ("UTILS", "*.ZIP", '"*.ZIP" is not a plain file name'),
    ("UTILS", "A?.ZIP", '"A?.ZIP" is not a plain file name'),
    ("UTILS", "AUX.ZIP", '"AUX.ZIP" is not a plain file name'),
    ("UTILS", "CLOCK$.", '"CLOCK$." is not a plain file name'),
    ("UTILS", "LPT1.", '"LPT1." is not a plain file name'),
    ("UTILS", "A<B>.ZIP", '"A<B>.ZIP" is not a plain file name'),
]


@pytest.mark.parametrize("area,name,refusal", NAME_CASES)
def test_wildcards_and_device_names_are_refused(make_bbs, area, name, refusal):
    bbs = make_bbs()
    bbs.put_file("TIC/" + name.rstrip("."), 10)
    bbs.put_file("TIC/NOTES", 10)
    bbs.write_filebone("AREA %s 0 ! Odd names\n" % area)
    bbs.write_list("FE000001.DBF", entries(
        entry(name, [marked("odd", area)]),
        entry("NOTES.", [marked("notes", "UTILS")])))     # a name without an extension is plain

    result = bbs.run("/S")

    assert result.returncode == 0, result.stderr
    lines = transcript_lines(result.stdout)
    assert any(line.startswith("  REFUSED: " + refusal) for line in lines), lines
    assert bbs.exists("TIC/" + name.rstrip("."))
    assert read_table(bbs.host("CTL/_GSET.DBF"))[0]["HIGHDIR"] == 2
    assert [t["TICKAREA"] for t in read_table(bbs.host("CTL/_TNAMES.DBF"))] == ["DEFAULT", "UTILS"]
    assert sorted(os.listdir(bbs.home_host)) == ["AREAS", "CTL", "DIRFILES", "TIC", "UTILS"]     # no new directory
    assert list_summary(bbs.list_path("FE000001.DBF")) == ["1:" + name]
    assert list_summary(bbs.list_path("FE000002.DBF")) == ["1:NOTES."]
    assert bbs.exists("UTILS/NOTES")


def other_file_system_directory():
    """A directory on another file system than /tmp, where a file arrives by copy rather than rename."""
    base = "/dev/shm"
    if not os.path.isdir(base) or os.stat(base).st_dev == os.stat("/tmp").st_dev:
        return None
    return base


NOT_A_FILE = {
    "symlink to a file outside": lambda bbs, path: os.symlink(os.path.join(bbs.root, "SECRET.TXT"), path),
    "symlink to a directory": lambda bbs, path: os.symlink(bbs.elsewhere, path),
    "directory": lambda bbs, path: os.mkdir(path),
    "FIFO": lambda bbs, path: os.mkfifo(path),
}


@pytest.mark.parametrize("across", [False, True], ids=["same file system", "across file systems"])
@pytest.mark.parametrize("kind", NOT_A_FILE, ids=list(NOT_A_FILE))
def test_only_regular_files_are_placed(make_bbs, tmp_path_factory, kind, across):
    bbs = make_bbs()
    if across:
        base = other_file_system_directory()
        if base is None:
            pytest.skip("no second file system here")
        import tempfile
        remote = tempfile.mkdtemp(prefix="q", dir=base)
        os.rmdir(bbs.host("UTILS"))
        os.symlink(remote, bbs.host("UTILS"))
    with open(os.path.join(bbs.root, "SECRET.TXT"), "w") as f:
        f.write("outside the BBS")
    NOT_A_FILE[kind](bbs, bbs.host("TIC/ODD.ZIP"))
    bbs.put_file("TIC/GOOD.ZIP", 10)
    bbs.write_list("FE000001.DBF", entries(
        entry("ODD.ZIP", [marked("odd", "UTILS")]),
        entry("GOOD.ZIP", [marked("good", "UTILS")])))
    try:
        result = bbs.run("/S", timeout=30)       # a blocked open would hold the run past this

        assert result.returncode == 0, result.stderr
        lines = transcript_lines(result.stdout)
        assert "    ODD.ZIP is not a regular file; left as it is." in lines
        assert "  REFUSED: ODD.ZIP is not a regular file; the entry stays in the TIC area." in lines
        assert not any("ODD.ZIP not found" in line for line in lines)
        assert os.path.lexists(bbs.host("TIC/ODD.ZIP"))
        assert sorted(os.listdir(bbs.host("UTILS"))) == ["GOOD.ZIP"]
        assert list_summary(bbs.list_path("FE000001.DBF")) == ["1:ODD.ZIP"]
        assert list_summary(bbs.list_path("FE000002.DBF")) == ["1:GOOD.ZIP"]
    finally:
        if across:
            import shutil
            shutil.rmtree(os.path.realpath(bbs.host("UTILS")), ignore_errors=True)


def test_a_symlink_is_not_listed_by_cleaning(make_bbs):
    bbs = make_bbs()
    with open(os.path.join(bbs.root, "SECRET.TXT"), "w") as f:
        f.write("outside the BBS")
    os.symlink(os.path.join(bbs.root, "SECRET.TXT"), bbs.host("TIC/UNLISTED.ZIP"))

    result = bbs.run("/S")

    assert result.returncode == 0, result.stderr
    assert list_summary(bbs.list_path("FE000001.DBF")) == []
    assert os.path.islink(bbs.host("TIC/UNLISTED.ZIP"))


# Damaged tables ---------------------------------------------------------------------------------------

FILE_LIST_FIELDS = [("ENTRYTYPE", "N", 2), ("DOSNAME", "C", 12), ("SIZE", "N", 4), ("DATE", "D", 8),
                    ("DESCRIPTIO", "C", 76), ("DLCOUNT", "N", 3)]


def raw_dbf(path, fields, records):
    """A dBase III table written byte by byte, so that it can hold what no library writes: fields of
    width 0, of another type, or missing. `records`: lists of values as text, one per field."""
    width = 1 + sum(length for _, _, length in fields)
    header_length = 32 + 32 * len(fields) + 1
    out = struct.pack("<BBBBIHH20x", 0x03, 124, 1, 1, len(records), header_length, width)
    for name, type_, length in fields:
        out += struct.pack("<11sc4xBB14x", name.encode(), type_.encode(), length, 0)
    out += b"\r"
    for record in records:
        out += b" " + b"".join(value.encode().ljust(length)[:length] if type_ != "N"
                               else value.encode().rjust(length)[:length]
                               for value, (_, type_, length) in zip(record, fields))
    out += b"\x1a"
    with open(path, "wb") as f:
        f.write(out)


def with_field(fields, name, type_=None, length=None, drop=False):
    changed = []
    for field in fields:
        if field[0] != name:
            changed.append(field)
        elif not drop:
            changed.append((name, type_ or field[1], field[2] if length is None else length))
    return changed


def tic_record(fields, name, description):
    values = {"ENTRYTYPE": "1", "DOSNAME": name, "SIZE": "1", "DATE": "20240315", "DESCRIPTIO": description,
              "DLCOUNT": "0"}
    return [values.get(field[0], "") for field in fields]


DAMAGED_LISTS = {
    "zero-width DOSNAME": (with_field(FILE_LIST_FIELDS, "DOSNAME", length=0),
                           "field DOSNAME is 0 characters wide, not 12 or more."),
    "zero-width ENTRYTYPE": (with_field(FILE_LIST_FIELDS, "ENTRYTYPE", length=0),
                             "field ENTRYTYPE is 0 characters wide, not 2."),
    "character ENTRYTYPE": (with_field(FILE_LIST_FIELDS, "ENTRYTYPE", type_="C"),
                            "field ENTRYTYPE is of type C, not N."),
    "no DATE": (with_field(FILE_LIST_FIELDS, "DATE", drop=True), "field DATE is missing."),
}


@pytest.mark.parametrize("case", DAMAGED_LISTS, ids=list(DAMAGED_LISTS))
def test_a_damaged_tic_list_is_refused_before_anything_changes(make_bbs, case):
    fields, complaint = DAMAGED_LISTS[case]
    bbs = make_bbs()
    records = []
    for number in range(12):
        name = "F%02d.ZIP" % number
        bbs.put_file("TIC/" + name, 10)
        records.append(tic_record(fields, name, marked("file", "UTILS")))
    raw_dbf(bbs.list_path("FE000001.DBF"), fields, records)
    before = snapshot(bbs.list_path("FE000001.DBF"), bbs.list_path("FE000002.DBF"), *control_tables(bbs))

    result = bbs.run("/S")

    assert result.returncode == 1
    assert result.stderr.decode().strip() == bbs.home + "DIRFILES\\1\\FE000001.DBF: " + complaint
    assert not any("not found" in line for line in transcript_lines(result.stdout))
    assert_unchanged(before)
    assert len(os.listdir(bbs.host("TIC"))) == 12
    assert sorted(os.listdir(bbs.host("DIRFILES/1"))) == ["FE000001.DBF"]


TNAMES_FIELDS = [("TICKAREA", "C", 20), ("DISKNAME", "C", 10), ("DIRPATH", "C", 60), ("DIRFILE", "C", 12)]


@pytest.mark.parametrize("fields,complaint", [
    (with_field(TNAMES_FIELDS, "DIRFILE", length=8), "field DIRFILE is 8 characters wide, not 12 or more."),
    (with_field(TNAMES_FIELDS, "DIRPATH", type_="N", length=10), "field DIRPATH is of type N, not C."),
    (with_field(TNAMES_FIELDS, "DISKNAME", drop=True), "field DISKNAME is missing."),
], ids=["narrow DIRFILE", "numeric DIRPATH", "no DISKNAME"])
def test_a_damaged_tick_area_table_is_refused_by_name(make_bbs, fields, complaint):
    bbs = make_bbs()
    raw_dbf(bbs.host("CTL/_TNAMES.DBF"), fields, [
        [{"TICKAREA": t["TICKAREA"], "DISKNAME": "MAIN", "DIRPATH": t["DIRPATH"], "DIRFILE": t["DIRFILE"]}[f[0]]
         for f in fields] for t in bbs.tnames])
    bbs.put_file("TIC/A.ZIP", 10)
    bbs.write_list("FE000001.DBF", entry("A.ZIP", [marked("a", "UTILS")]))
    before = snapshot(bbs.list_path("FE000001.DBF"), *control_tables(bbs))

    result = bbs.run("/S")

    assert result.returncode == 1
    assert result.stderr.decode().strip() == bbs.home + "CTL\\_TNAMES.DBF: " + complaint
    assert_unchanged(before)


# Homes -----------------------------------------------------------------------------------------------

@pytest.mark.parametrize("home_name", ["bbs.d", "my bbs"])
def test_a_home_whose_path_holds_a_dot_or_a_blank(make_bbs, home_name):
    bbs = make_bbs(home_name=home_name)
    bbs.put_file("TIC/A.ZIP", 10)
    bbs.put_file("TIC/N.ZIP", 10)
    bbs.write_filebone("AREA NEWAREA 0 ! New files\n")
    bbs.write_list("FE000001.DBF", entries(entry("A.ZIP", [marked("a", "UTILS")]),
                                           entry("N.ZIP", [marked("n", "NEWAREA")])))

    result = bbs.run("/S")

    assert result.returncode == 0, result.stderr
    assert result.stderr == b""
    assert list_summary(bbs.list_path("FE000002.DBF")) == ["1:A.ZIP"]
    assert list_summary(bbs.list_path("FE000003.DBF")) == ["1:N.ZIP"]
    assert bbs.exists("UTILS/A.ZIP") and bbs.exists("NEWAREA/N.ZIP")
    assert read_table(bbs.host("CTL/_GSET.DBF"))[0]["HIGHDIR"] == 3


# One bad area, a run that ends on an error, leftovers ----------------------------------------------

def test_a_new_area_whose_directory_cannot_be_made_holds_back_only_its_entry(make_bbs):
    bbs = make_bbs()
    bbs.put_file("BLOCKED", 1)                  # a file where the new area's directory would go
    bbs.put_file("TIC/N.ZIP", 10)
    bbs.put_file("TIC/A.ZIP", 10)
    bbs.write_filebone("AREA BLOCKED 0 ! Cannot be made\n")
    bbs.write_list("FE000001.DBF", entries(entry("N.ZIP", [marked("n", "BLOCKED")]),
                                           entry("A.ZIP", [marked("a", "UTILS")])))

    result = bbs.run("/S")

    assert result.returncode == 0, result.stderr
    lines = transcript_lines(result.stdout)
    assert ("  REFUSED: cannot create directory " + bbs.os2(bbs.home_name + "\\BLOCKED") +
            ": File exists; the entry stays in the TIC area.") in lines
    assert read_table(bbs.host("CTL/_GSET.DBF"))[0]["HIGHDIR"] == 2          # no number taken
    assert [t["TICKAREA"] for t in read_table(bbs.host("CTL/_TNAMES.DBF"))] == ["DEFAULT", "UTILS"]
    assert len(read_table(bbs.host("AREAS/TICFILES.DBF"))) == 2
    assert not os.path.exists(bbs.list_path("FE000003.DBF"))
    assert bbs.exists("TIC/N.ZIP") and bbs.exists("UTILS/A.ZIP")
    assert list_summary(bbs.list_path("FE000001.DBF")) == ["1:N.ZIP"]
    assert list_summary(bbs.list_path("FE000002.DBF")) == ["1:A.ZIP"]


@pytest.mark.parametrize("games_at", [1, 2], ids=["between two placements", "last"])
def test_one_unreadable_area_list_leaves_the_other_areas_placed_and_sorted(make_bbs, games_at):
    bbs = make_bbs()
    bbs.add_area("GAMES", "GAMES", 3, "Games")
    bbs.write_control_tables()
    with open(bbs.list_path("FE000003.DBF"), "wb") as f:
        f.write(b"\x03torn")
    bbs.set_high_dir(3)
    bbs.put_file("UTILS/C.ZIP", 10)
    bbs.write_list("FE000002.DBF", entry("C.ZIP", ["sea"]))
    for name in ("B.ZIP", "G.ZIP", "A.ZIP"):
        bbs.put_file("TIC/" + name, 10)
    listed = [entry("B.ZIP", [marked("b", "UTILS")]), entry("A.ZIP", [marked("a", "UTILS")])]
    listed.insert(games_at, entry("G.ZIP", [marked("g", "GAMES")]))
    bbs.write_list("FE000001.DBF", entries(*listed))

    result = bbs.run("/S")

    assert result.returncode == 0, result.stderr
    lines = transcript_lines(result.stdout)
    errors = [line for line in lines if line.startswith("ERROR: ")]
    assert len(errors) == 1 and "FE000003" in errors[0], lines
    assert "Sorting: " + bbs.home + "DIRFILES\\2\\FE000002.$$$" in lines
    assert list_summary(bbs.list_path("FE000002.DBF")) == ["1:A.ZIP", "1:B.ZIP", "1:C.ZIP"]
    assert bbs.exists("TIC/G.ZIP")
    assert list_summary(bbs.list_path("FE000001.DBF")) == ["1:G.ZIP"]


def test_a_run_ended_by_an_error_still_records_the_files_it_placed(make_bbs):
    bbs = make_bbs()
    bbs.put_file("TIC/A.ZIP", 10)
    bbs.put_file("TIC/N.ZIP", 10)
    bbs.put_file("TIC/Z.ZIP", 10)
    bbs.write_filebone("AREA NEWAREA 0 ! New files\n")
    bbs.write_list("FE000001.DBF", entries(entry("A.ZIP", [marked("a", "UTILS")]),
                                           entry("N.ZIP", [marked("n", "NEWAREA")]),
                                           entry("Z.ZIP", [marked("z", "UTILS")])))
    os.unlink(bbs.host("AREAS/TICFILES.DBF"))          # the file-area table new areas need is gone

    first = bbs.run("/S")

    assert first.returncode == 1
    assert b"TICFILES.DBF" in first.stderr
    assert bbs.exists("UTILS/A.ZIP") and bbs.exists("TIC/N.ZIP") and bbs.exists("TIC/Z.ZIP")
    assert list_summary(bbs.list_path("FE000001.DBF")) == ["1:N.ZIP", "1:Z.ZIP"]
    assert list_summary(bbs.list_path("FE000002.DBF")) == ["1:A.ZIP"]
    assert [n for n in os.listdir(bbs.host("DIRFILES/1")) if not n.endswith(".DBF")] == []

    second = bbs.run("/S")

    assert second.returncode == 1
    assert not any("not found" in line for line in transcript_lines(second.stdout))
    assert list_summary(bbs.list_path("FE000002.DBF")) == ["1:A.ZIP"]


def test_an_area_whose_index_cannot_be_rebuilt_leaves_the_others_sorted(make_bbs):
    bbs = make_bbs()
    bbs.add_area("GAMES", "GAMES", 3, "Games")
    bbs.write_control_tables()
    bbs.write_list("FE000003.DBF", [])
    bbs.set_high_dir(3)
    with open(bbs.list_path("FE000002.DBF")[:-4] + ".CDX", "wb") as f:
        f.write(b"\x00" * 100)                       # a production index too short to be one
    bbs.list_path("FE000002.DBF")
    with open(bbs.list_path("FE000002.DBF"), "r+b") as f:   # the header says the list has an index
        f.seek(28)
        f.write(b"\x01")
    for name, area in (("B.ZIP", "UTILS"), ("Y.ZIP", "GAMES"), ("A.ZIP", "UTILS"), ("X.ZIP", "GAMES")):
        bbs.put_file("TIC/" + name, 10)
    bbs.write_list("FE000001.DBF", entries(entry("B.ZIP", [marked("b", "UTILS")]),
                                           entry("Y.ZIP", [marked("y", "GAMES")]),
                                           entry("A.ZIP", [marked("a", "UTILS")]),
                                           entry("X.ZIP", [marked("x", "GAMES")])))

    result = bbs.run("/S")

    assert result.returncode == 0, result.stderr
    lines = transcript_lines(result.stdout)
    assert any(line.startswith("ERROR: ") and "FE000002.DBF" in line for line in lines), lines
    assert "Sorting: " + bbs.home + "DIRFILES\\3\\FE000003.$$$" in lines
    assert list_summary(bbs.list_path("FE000003.DBF")) == ["1:X.ZIP", "1:Y.ZIP"]
    assert sorted(list_summary(bbs.list_path("FE000002.DBF"))) == ["1:A.ZIP", "1:B.ZIP"]
    assert list_summary(bbs.list_path("FE000001.DBF")) == []


def test_a_copy_killed_midway_leaves_no_temporary_file(make_bbs):
    base = other_file_system_directory()
    if base is None:
        pytest.skip("no second file system here")
    import signal
    import subprocess
    import tempfile
    import time
    bbs = make_bbs()
    remote_tic = tempfile.mkdtemp(prefix="q", dir=base)
    try:
        os.rmdir(bbs.host("TIC"))
        os.symlink(remote_tic, bbs.host("TIC"))
        with open(bbs.host("TIC/BIG.ISO"), "wb") as f:      # sparse: costs no memory to hold
            f.truncate(256 << 20)
        bbs.write_list("FE000001.DBF", entry("BIG.ISO", [marked("big", "UTILS")], size=9999))
        run = subprocess.Popen([os.path.join(bbs.prog, "quillon"), "/S"], cwd=bbs.elsewhere,
                               stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                               start_new_session=True)
        for line in run.stdout:                       # each transcript line is written as it happens
            if b"Moving: BIG.ISO" in line:
                break
        time.sleep(0.02)                              # into the copy to the other file system
        os.kill(run.pid, signal.SIGKILL)
        run.wait()
        run.stdout.close()
        assert not bbs.exists("UTILS/BIG.ISO"), "killed before the copy was complete"
        assert [n for n in os.listdir(bbs.host("UTILS")) if n.startswith(".")] == []

        os.unlink(bbs.host("TIC/BIG.ISO"))
        bbs.run("/S", timeout=120)

        assert [n for n in os.listdir(bbs.host("UTILS")) if n.startswith(".")] == []
        for digit in "12":
            assert [n for n in os.listdir(bbs.host("DIRFILES/" + digit)) if n.startswith(".")] == []
    finally:
        import shutil
        shutil.rmtree(remote_tic, ignore_errors=True)


@pytest.mark.parametrize("leftover,contents,list_there", [
    ("FE000002.$$$", b"", True),
    ("FE000002.$$$", b"\x03\x7c\x01\x01torn", True),
    ("FE000002.NEW", b"", True),
    ("FE000002.$$$", b"", False),
    ("FE000002.NEW", b"\x03torn", False),
], ids=["empty working copy", "torn working copy", "empty ready list",
        "empty working copy without its list", "torn ready list without its list"])
def test_an_unreadable_leftover_nobody_locks_does_not_block_later_runs(make_bbs, leftover, contents, list_there):
    bbs = make_bbs()
    bbs.add_area("GAMES", "GAMES", 3, "Games")
    bbs.write_control_tables()
    bbs.write_list("FE000003.DBF", [])
    bbs.set_high_dir(3)
    directory = os.path.dirname(bbs.list_path("FE000002.DBF"))
    with open(os.path.join(directory, leftover), "wb") as f:
        f.write(contents)
    if not list_there:
        os.unlink(bbs.list_path("FE000002.DBF"))
    bbs.put_file("TIC/A.ZIP", 10)
    bbs.put_file("TIC/G.ZIP", 10)
    bbs.write_list("FE000001.DBF", entries(entry("A.ZIP", [marked("a", "UTILS")]),
                                           entry("G.ZIP", [marked("g", "GAMES")])))

    result = bbs.run("/S", timeout=60)

    assert result.returncode == 0, result.stderr
    lines = transcript_lines(result.stdout)
    assert list_summary(bbs.list_path("FE000003.DBF")) == ["1:G.ZIP"]
    if list_there:
        assert list_summary(bbs.list_path("FE000002.DBF")) == ["1:A.ZIP"]
        assert sorted(os.listdir(directory)) == ["FE000002.DBF"]
    else:
        aside = os.path.join(directory, "FE000002.BAD")
        assert any(line.startswith("SET ASIDE: ") and line.endswith(".DBF.") for line in lines), lines
        assert open(aside, "rb").read() == contents
        assert bbs.exists("TIC/A.ZIP")
        assert list_summary(bbs.list_path("FE000001.DBF")) == ["1:A.ZIP"]


def test_a_failing_list_disk_ends_the_run_once_with_what_was_placed_recorded(make_bbs):
    def prepared():
        bbs = make_bbs()
        bbs.add_area("GAMES", "GAMES", 3, "Games")
        bbs.write_control_tables()
        bbs.write_list("FE000003.DBF", [])
        for name in ("A.ZIP", "B.ZIP", "C.ZIP"):
            bbs.put_file("TIC/" + name, 10)
        bbs.write_list("FE000001.DBF", entries(entry("A.ZIP", [marked("A.ZIP", "UTILS")]),
                                               entry("B.ZIP", [marked("B.ZIP", "GAMES")]),
                                               entry("C.ZIP", [marked("C.ZIP", "UTILS")])))
        return bbs

    counted = prepared()
    operations = operations_of_a_run(counted.root, "/S")
    # Each area's list is copied once per run: the second area's copy fails.
    list_copies = [int(line.split()[0]) for line in operations
                   if line.split()[1] == "copy" and "FE000003.DBF" in line.upper()]
    bbs = prepared()

    result = bbs.run("/S", env={"QUILLON_FAIL_AT": str(list_copies[0])})

    assert result.returncode == 1
    assert b"Can't create temporary file for" in result.stderr
    lines = transcript_lines(result.stdout)
    assert not any(line.startswith("ERROR: ") for line in lines), lines
    assert not any("C.ZIP" in line and "Moving" in line for line in lines)     # no further attempt
    assert bbs.exists("UTILS/A.ZIP") and bbs.exists("TIC/B.ZIP") and bbs.exists("TIC/C.ZIP")
    assert list_summary(bbs.list_path("FE000001.DBF")) == ["1:B.ZIP", "1:C.ZIP"]
    assert list_summary(bbs.list_path("FE000002.DBF")) == ["1:A.ZIP"]


@pytest.mark.parametrize("kind", ["FIFO", "symlink to a file outside"])
def test_a_filebone_list_that_is_not_a_regular_file_is_not_read(make_bbs, kind):
    bbs = make_bbs()
    if kind == "FIFO":
        os.mkfifo(bbs.host("TIC/filebone.na"))
    else:
        with open(os.path.join(bbs.root, "OUTSIDE.TXT"), "w") as f:
            f.write("AREA NEWAREA 0 ! Read from outside\n")
        os.symlink(os.path.join(bbs.root, "OUTSIDE.TXT"), bbs.host("TIC/filebone.na"))
    bbs.write_filebone("AREA NEWAREA 0 ! From filebone.no\n", "filebone.no")
    bbs.put_file("TIC/N.ZIP", 10)
    bbs.write_list("FE000001.DBF", entry("N.ZIP", [marked("n", "NEWAREA")]))

    result = bbs.run("/S", timeout=30)

    assert result.returncode == 0, result.stderr
    assert "  Checking filebone.no for NEWAREA" in transcript_lines(result.stdout)
    assert [a["DIRDESC"] for a in read_table(bbs.host("AREAS/TICFILES.DBF"))
            if a["DIRFILE"] == "FE000003.DBF"] == ["From filebone.no"]
    assert bbs.exists("NEWAREA/N.ZIP")
