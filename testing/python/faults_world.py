"""A realistic BBS for runs that fail, die or race: 24 TIC files for five areas, one of them new (from
filebone.na), with continuation lines, an entry that overwrites one already listed, a skipped entry and
one for an area nobody knows. Built once with the e2e fixture builder, copied per run; the checks below
are what a sysop must be able to count on after any run, finished or not."""
import os
import shutil
import struct
import subprocess


from bbs_fixture import Bbs, entries, entry, marked, read_table, run_program

AREAS = {"UTILS": "UTILS", "GAMES": "GAMES", "DOCS": "DOCS", "MUSIC": "MUSIC"}
NEW_AREA = "NEWSTUFF"
LIST_EXTENSIONS = ("DBF", "$$$", "NEW", "TMP", "SRT")


def build():
    """The original tree."""
    bbs = Bbs(drive="D", disk_letter="D")
    bbs.add_area("GAMES", "GAMES", 3, "Games")
    bbs.add_area("DOCS", "DOCS", 4, "Documents")
    bbs.add_area("MUSIC", "MUSIC", 5, "Music")
    bbs.write_control_tables()
    bbs.set_high_dir(5)
    bbs.write_filebone("AREA %s 0 ! New things to try\n" % NEW_AREA)
    targets = ["UTILS", "GAMES", "DOCS", "MUSIC", NEW_AREA]
    tic = []
    for n in range(1, 25):
        name = "F%02d.ZIP" % n
        area = targets[n % len(targets)]
        lines = [marked("file %d" % n, area)] + ["line %d.%d" % (n, k) for k in range(n % 3)]
        bbs.put_file("TIC/" + name, 1000 * n)
        tic.append(entry(name, lines, size=n))
    bbs.put_file("TIC/KEEP.TXT", 10)
    tic.append(entry("KEEP.TXT", ["no marker here"]))
    bbs.put_file("TIC/LOST.ZIP", 10)
    tic.append(entry("LOST.ZIP", [marked("lost", "NOSUCHAREA")]))
    bbs.write_list("FE000001.DBF", entries(*tic))
    # Already listed in UTILS: F05 is placed over its old entry.
    bbs.put_file("UTILS/OLD.ZIP", 10)
    bbs.put_file("UTILS/F05.ZIP", 10)
    bbs.write_list("FE000002.DBF", entries(entry("OLD.ZIP", ["old", "old 2"]), entry("F05.ZIP", ["stale"])))
    bbs.write_list("FE000004.DBF", [])
    bbs.write_list("FE000005.DBF", entry("M.ZIP", ["listed, file gone"]))
    bbs.put_file("GAMES/ZZZ.ZIP", 10)
    bbs.write_list("FE000003.DBF", entry("ZZZ.ZIP", ["last by name"]))
    return bbs


def copy_tree_for(original_root, suffix):
    """A fresh copy of the original tree beside it."""
    destination = original_root + suffix
    shutil.rmtree(destination, ignore_errors=True)
    shutil.copytree(original_root, destination, symlinks=True)
    link = os.path.join(destination, "prog", "dosdevices", "d:")
    os.unlink(link)
    os.symlink(destination, link)
    return destination


def run(root, env_extra=None, timeout=120):
    return run_program(root, "/S", env=env_extra, timeout=timeout)


def start(root):
    return subprocess.Popen([os.path.join(root, "prog", "quillon"), "/S"], cwd=os.path.join(root, "elsewhere"),
                            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            start_new_session=True)


# Reading a tree ------------------------------------------------------------------------------------

def home(root):
    return os.path.join(root, "BBS")


def header_problem(path):
    """None when the header's records are all in the file; else what is wrong."""
    with open(path, "rb") as f:
        head = f.read(32)
        size = os.fstat(f.fileno()).st_size
    if len(head) < 32:
        return "%s: %d bytes, no header" % (path, size)
    count, header_length, record_length = struct.unpack("<IHH", head[4:12])
    if header_length + count * record_length > size:
        return "%s: header counts %d records of %d bytes after %d, file holds %d bytes" % (
            path, count, record_length, header_length, size)
    return None


def tables(root):
    """Every table file below the home: (directory, name)."""
    found = []
    for directory, _, names in os.walk(home(root)):
        for name in names:
            if name.rsplit(".", 1)[-1].upper() in LIST_EXTENSIONS:
                found.append((directory, name))
    return found


def entries_of(path):
    """A file list as entries: (name, size, date, description, downloads, continuation lines)."""
    out = []
    for r in read_table(path):
        if r["ENTRYTYPE"] == 2 and out:
            out[-1][-1].append(r["DESCRIPTIO"])
        else:
            out.append([r["DOSNAME"], r["SIZE"], str(r["DATE"]), r["DESCRIPTIO"], r["DLCOUNT"], []])
    return [tuple(e[:-1]) + (tuple(e[-1]),) for e in out]


def areas(root):
    """TICKAREA -> (directory name, list name) from the tick-area table."""
    result = {}
    for r in read_table(os.path.join(home(root), "CTL", "_TNAMES.DBF")):
        result.setdefault(r["TICKAREA"].upper(), []).append(
            (r["DIRPATH"].rstrip("\\").rsplit("\\", 1)[-1], r["DIRFILE"]))
    return result


def list_path(root, list_name):
    return os.path.join(home(root), "DIRFILES", list_name[7], list_name)


def files_in(root, directory):
    path = os.path.join(home(root), directory)
    return sorted(n for n in os.listdir(path) if os.path.isfile(os.path.join(path, n))) if os.path.isdir(path) else []


def end_state(root):
    """What a sysop sees: the files of every area directory, every area's listings (as a set: see the
    report), the TIC list, the tick areas and the file-area records."""
    state = {"areas": {}, "dirs": {}}
    for tick, places in areas(root).items():
        assert len(places) == 1, "tick area %s registered %d times" % (tick, len(places))
        directory, list_name = places[0]
        state["areas"][tick] = (directory, sorted(entries_of(list_path(root, list_name))))
        state["dirs"][directory] = files_in(root, directory)
    state["file areas"] = sorted((r["DIRPATH"], r["DIRDESC"])
                                 for r in read_table(os.path.join(home(root), "AREAS", "TICFILES.DBF")))
    return state


def listed_names(root, include_ready=True):
    """Every DOSNAME listed in a list (and in a ready list waiting to be put in place)."""
    names = set()
    for directory, name in tables(root):
        extension = name.rsplit(".", 1)[-1].upper()
        if directory.endswith(os.sep + "CTL") or directory.endswith(os.sep + "AREAS"):
            continue
        if extension == "DBF" or (include_ready and extension == "NEW"):
            names.update(e[0] for e in entries_of(os.path.join(directory, name)))
    return names


def check_invariants(root, original, where, after_recovery=False):
    """The promises that hold after any run, however it ended."""
    problems = [p for p in (header_problem(os.path.join(d, n)) for d, n in tables(root)) if p]
    assert not problems, where + ": " + "; ".join(problems)
    for directory, name in tables(root):
        read_table(os.path.join(directory, name))   # dbfread reads every table
    # Every file is in the TIC directory or in its area's directory, and nowhere else.
    target = {e[0]: e[3].rsplit(": ", 1)[-1] for e in entries_of(list_path(original, "FE000001.DBF"))}
    for name, area in target.items():
        places = [d for d in ["TIC"] + sorted(set(AREAS.values()) | {NEW_AREA}) if name in files_in(root, d)]
        allowed = {"TIC", AREAS.get(area, area)}
        assert places and set(places) <= allowed, "%s: %s is in %s" % (where, name, places)
    # Every file listed before is listed after.
    missing = listed_names(original) - listed_names(root, include_ready=not after_recovery)
    assert not missing, "%s: listings lost: %s" % (where, sorted(missing))
    # A leftover working file always has its list beside it: it is never the only copy.
    for directory, name in tables(root):
        stem, extension = name.rsplit(".", 1)
        if extension.upper() == "DBF" or not stem.upper().startswith("FE"):
            continue
        assert not (after_recovery and extension.upper() == "NEW"), "%s: %s not restored" % (where, name)
        assert os.path.exists(os.path.join(directory, stem + ".DBF")), "%s: %s without its list" % (where, name)
    if after_recovery:
        assert len([a for a in areas(root) if a == NEW_AREA]) == 1, where


# The BBS between two runs -----------------------------------------------------------------------------

UPLOAD = entry("UPLOAD.ZIP", ["uploaded between two runs"], size=3)


def upload_between_runs(root):
    """What the BBS does between a run that died and the next one: an upload appended to the UTILS list
    with python3-dbf, under the classic header (append) lock."""
    import fcntl
    import dbf
    from bbs_fixture import FOXPRO_LOCK_OFFSET
    path = list_path(root, "FE000002.DBF")
    with open(path, "r+b") as lock:
        fcntl.lockf(lock, fcntl.LOCK_EX, 1, FOXPRO_LOCK_OFFSET)
        table = dbf.Table(path)
        table.open(dbf.READ_WRITE)
        for record in UPLOAD:
            table.append({key.lower(): value for key, value in record.items()})
        table.close()


def with_upload(state):
    """The end state of an undisturbed run, plus the upload in the UTILS list."""
    expected = dict(state, areas=dict(state["areas"]))
    directory, listed = expected["areas"]["UTILS"]
    record = UPLOAD[0]
    upload = (record["DOSNAME"], record["SIZE"], str(record["DATE"]), record["DESCRIPTIO"], record["DLCOUNT"], ())
    expected["areas"]["UTILS"] = (directory, sorted(listed + [upload]))
    return expected
