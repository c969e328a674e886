"""File lists with a production index (.CDX, written by the independent fixture writer): after quillon /S
each list's index holds exactly the keys of its final records, as index_dump reads them."""
import shutil
import subprocess

import pytest

import cdx_fixture as fx
from bbs_fixture import entries, entry, marked, operations_of_a_run

TAGS = [
    dict(name="DOSNAME", key="UPPER(dosname)", keylen=12, numeric=False,
         key_of=lambda v, r, d: v["DOSNAME"].upper()),
    dict(name="LIVE", key="dosname", **{"for": "!DELETED()"}, keylen=12, numeric=False,
         key_of=lambda v, r, d: v["DOSNAME"], for_of=lambda v, r, d: not d),
]


def index_entries(dbf):
    rows = fx.table_rows(dbf)
    return {t["name"]: fx.expected_entries(rows, t["key_of"], t.get("for_of")) for t in TAGS}


def write_index(dbf):
    tags = []
    for t in TAGS:
        tag = dict(t)
        tag["entries"] = index_entries(dbf)[t["name"]]
        tags.append(tag)
    fx.write_cdx(dbf[:-4] + ".CDX", tags, per_leaf=4)


def dumped(dbf):
    tags = {}
    for t in TAGS:
        out = subprocess.run(["index_dump", "--type=char", dbf[:-4] + ".CDX", t["name"]],
                             capture_output=True, check=True).stdout
        tags[t["name"]] = [(key.rstrip(), int(recno)) for key, _, recno in
                           (line.rpartition(b" ") for line in out.splitlines())]
    return tags


def shown(dbf):
    return {name: [(k.rstrip(), r) for k, r in found] for name, found in index_entries(dbf).items()}


@pytest.fixture
def indexed_bbs(make_bbs):
    return build_indexed_bbs(make_bbs)


def build_indexed_bbs(make_bbs):
    if not shutil.which("index_dump"):
        pytest.skip("index_dump (libdbd-xbase-perl) is not installed")
    bbs = make_bbs()
    bbs.put_file("TIC/B.ZIP", 2048)
    bbs.put_file("TIC/A.ZIP", 5000)
    bbs.put_file("TIC/KEEP.TXT", 10)
    bbs.put_file("UTILS/A.ZIP", 10)
    bbs.put_file("UTILS/C.ZIP", 10)
    bbs.write_list("FE000001.DBF", entries(
        entry("B.ZIP", [marked("Bee utility", "UTILS"), "bee line 2"], size=2),
        entry("KEEP.TXT", ["no marker here"]),
        entry("A.ZIP", [marked("New A", "UTILS"), "new a 2", "new a 3"], size=5)))
    bbs.write_list("FE000002.DBF", entries(
        entry("", ["=== Utilities ==="], type_=0),
        entry("C.ZIP", ["Sea", "sea 2"]),
        entry("A.ZIP", ["Old A", "old a 2"], size=1)))
    for name in ("FE000001.DBF", "FE000002.DBF"):
        write_index(bbs.list_path(name))
    return bbs


def test_placed_and_sorted_lists_have_their_index_rebuilt(indexed_bbs):
    bbs = indexed_bbs
    tic_list, utils_list = bbs.list_path("FE000001.DBF"), bbs.list_path("FE000002.DBF")
    before = dumped(utils_list)

    result = bbs.run("/S")

    assert result.returncode == 0, result.stderr
    assert b"ERROR" not in result.stdout
    # The TIC list lost two entries (put in place by closeWithRetry); the area list gained one entry,
    # had another overwritten, and was rebuilt sorted (sortList).
    assert [k for k, _ in dumped(tic_list)["DOSNAME"]] == [b"KEEP.TXT"]
    assert dumped(utils_list) != before
    for dbf in (tic_list, utils_list):
        assert dumped(dbf) == shown(dbf), dbf
        assert open(dbf, "rb").read()[28] & 0x01, "the header says the list has a production index"
    names = [k for k, _ in dumped(utils_list)["DOSNAME"] if k]
    assert names == [b"A.ZIP", b"B.ZIP", b"C.ZIP"]


def test_an_index_that_cannot_be_rebuilt_is_reported_with_the_list_in_place(indexed_bbs):
    bbs = indexed_bbs
    utils_list = bbs.list_path("FE000002.DBF")
    cdx = utils_list[:-4] + ".CDX"
    # A key expression the engine does not evaluate: the index refuses to be rebuilt.
    fx.write_cdx(cdx, [dict(name="SOUND", key="SOUNDEX(dosname)", keylen=4, numeric=False, entries=[])])
    before = open(cdx, "rb").read()

    result = bbs.run("/S")

    # One area's index holds back nothing else: reported, and the run reaches its end.
    assert result.returncode == 0, result.stderr
    transcript = result.stdout.decode("cp437")
    assert "ERROR: " + bbs.home + "DIRFILES\\2\\FE000002.DBF is in place, but its index (.CDX) could not be rebuilt to match it: " in transcript
    assert "SOUND" in transcript.split("could not be rebuilt", 1)[1]
    assert open(cdx, "rb").read() == before
    # The list itself was sorted and put in place.
    assert [v["DOSNAME"].strip() for _, _, v in fx.table_rows(utils_list) if v["ENTRYTYPE"].strip() == b"1"] == \
        [b"A.ZIP", b"B.ZIP", b"C.ZIP"]


def test_a_placed_list_has_its_index_rebuilt_before_the_final_sort(make_bbs):
    # A run killed once the TIC list is replaced, before the touched areas are sorted: the area list that
    # received files through placements must already be found through its index.
    counted, killed = build_indexed_bbs(make_bbs), build_indexed_bbs(make_bbs)
    operations = operations_of_a_run(counted.root, "/S")
    tic_replaced = next(int(line.split()[0]) for line in operations
                        if " replace " in line and "FE000001.DBF" in line.upper())
    assert tic_replaced < len(operations), "the sort of the touched area comes after the TIC list"

    result = killed.run("/S", env={"QUILLON_KILL_AT": str(tic_replaced + 1)})

    assert result.returncode == -9
    utils_list = killed.list_path("FE000002.DBF")
    assert b"A.ZIP" in [k for k, _ in dumped(utils_list)["DOSNAME"]]
    assert dumped(utils_list) == shown(utils_list)
