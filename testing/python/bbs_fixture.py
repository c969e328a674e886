"""Builds small BBS trees the way third-party tools write them (python3-dbf, dBase III tables) and runs
the built quillon on them as a sysop would: through a symlink in a program directory, from elsewhere."""
import datetime
import os
import re
import shutil
import subprocess
import tempfile

import dbf
import dbfread

BUILD = os.environ.get("QUILLON_BUILD", os.path.join(os.path.dirname(__file__), "..", "..", "build"))
QUILLON = os.path.abspath(os.path.join(BUILD, "quillon"))

FILE_LIST = "ENTRYTYPE N(2,0); DOSNAME C(12); SIZE N(4,0); DATE D; DESCRIPTIO C(76); DLCOUNT N(3,0)"
TNAMES = "TICKAREA C(20); DISKNAME C(10); DIRPATH C(60); DIRFILE C(12); GROUPNAME C(8)"
DNAMES = "DISKNAME C(10); DRIVELETTE C(1); ONLINE L; CDROM L; DISKNUMBER N(3,0)"
GSET = "HIGHDIR N(6,0); SYSOPNAME C(30)"
AREA = "DIRFILE C(12); DISKNAME C(10); DIRPATH C(60); DIRDESC C(40); SECURITY N(3,0)"
CONFIG = "REVISION N(6,3); VELSETPATH C(45); TICAREA C(8)"

MARKER = "Undefined Tick Area: "

# The FoxPro whole-table lock: a lock on this byte range, which the BBS and Quillon take alike.
FOXPRO_LOCK_OFFSET = 0x40000000
FOXPRO_LOCK_LENGTH = 0x3FFFFFFF


def marked(text, area):
    """A TIC description line with the tick-area marker at position 45."""
    return text[:44].ljust(45) + MARKER + area


def write_table(path, fields, records):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    table = dbf.Table(path, fields, dbf_type="db3")
    table.open(dbf.READ_WRITE)
    for record in records:
        table.append({key.lower(): value for key, value in record.items()})
    table.close()


def read_table(path, deleted=False):
    """Every live record (or every deleted one) as a dict; strings stripped as dbfread gives them."""
    table = dbfread.DBF(path, load=True, ignore_missing_memofile=True)
    return list(table.deleted if deleted else table.records)


def entry(name, lines, size=1, date=datetime.date(2024, 3, 15), downloads=0, type_=1):
    """One file entry: its type-1 record and a type-2 record per further description line."""
    records = [{"ENTRYTYPE": type_, "DOSNAME": name, "SIZE": size, "DATE": date,
                "DESCRIPTIO": lines[0] if lines else "", "DLCOUNT": downloads}]
    for line in lines[1:]:
        records.append({"ENTRYTYPE": 2, "DESCRIPTIO": line})
    return records


def entries(*groups):
    return [record for group in groups for record in group]


def list_summary(path):
    """'1:NAME' for type-1/0/4 records, '2:text' for continuation lines, in list order."""
    out = []
    for r in read_table(path):
        t = r["ENTRYTYPE"]
        out.append("%s:%s" % (t, r["DESCRIPTIO"] if t == 2 else r["DOSNAME"]))
    return out


class Bbs:
    """A BBS home (HOME/) and a program directory (PROG/ with CTL/_GSET.DBF and a quillon symlink) in a
    short temporary directory: VELSETPATH holds only 45 characters."""

    def __init__(self, home_parts=None, velsetpath=None, tic_area="TICFILES", drive=None,
                 disk_letter=" ", case=str, home_name="BBS"):
        self.root = tempfile.mkdtemp(prefix="q", dir="/tmp")
        self.case = case                       # how names are spelled on disk (str.lower: a lower-case tree)
        self.home_name = home_name             # the home directory's name below the temporary root
        self.home_host = os.path.join(self.root, *[case(p) for p in (home_parts or (home_name,))])
        self.prog = os.path.join(self.root, "prog")
        self.elsewhere = os.path.join(self.root, "elsewhere")
        for d in (self.home_host, self.prog, self.elsewhere):
            os.makedirs(d, exist_ok=True)
        self.drive = drive
        if drive:
            # The BBS home reached through a drive letter: dosdevices/x: -> the tree's root.
            os.makedirs(os.path.join(self.prog, "dosdevices"))
            os.symlink(self.root, os.path.join(self.prog, "dosdevices", drive.lower() + ":"))
        self.disk_letter = disk_letter
        os.symlink(QUILLON, os.path.join(self.prog, "quillon"))
        self.tic_area = tic_area
        self.home = velsetpath if velsetpath is not None else self.os2(home_name) + "\\"
        self.write_config(" 1.000", self.home, tic_area)
        for sub in ("CTL", "AREAS") + tuple("DIRFILES/%d" % d for d in range(10)):
            os.makedirs(self.host(sub), exist_ok=True)
        write_table(self.host("CTL/_DNAMES.DBF"), DNAMES,
                    [{"DISKNAME": "MAIN", "DRIVELETTE": disk_letter, "ONLINE": True, "CDROM": False,
                      "DISKNUMBER": 1}])
        self.set_high_dir(2)
        self.tnames = []
        self.area_records = []
        self.add_area("DEFAULT", "TIC", 1, "Files from TIC echoes")
        self.add_area("UTILS", "UTILS", 2, "Utilities")
        self.write_control_tables()
        self.write_list("FE000001.DBF", [])
        self.write_list("FE000002.DBF", [])

    # Paths -------------------------------------------------------------------------------------
    def host(self, relative):
        """Host path of a name below the BBS home (spelled as the tree stores it)."""
        return os.path.join(self.home_host, *[self.case(p) for p in relative.split("/")])

    def os2(self, relative_to_root):
        """The OS/2 form of a directory below the temporary root, as the BBS's tables name it."""
        if self.drive:
            return self.drive + ":\\" + relative_to_root.replace("/", "\\")
        return (self.root + "/" + relative_to_root).replace("/", "\\")

    def dirpath(self, name):
        """DIRPATH of a directory below the home: without the drive letter of the disk."""
        path = self.os2(self.home_name + "\\" + name) + "\\"
        return path[2:] if self.disk_letter != " " and path[1] == ":" else path

    def list_path(self, list_name):
        return self.host("DIRFILES/%s/%s" % (list_name[7], list_name))

    # Tables ------------------------------------------------------------------------------------
    def add_area(self, tick_area, directory, number, description):
        list_name = "FE%06d.DBF" % number
        os.makedirs(self.host(directory), exist_ok=True)
        self.tnames.append({"TICKAREA": tick_area, "DISKNAME": "main ", "DIRPATH": self.dirpath(directory),
                            "DIRFILE": list_name, "GROUPNAME": "KEEP"})
        self.area_records.append({"DIRFILE": list_name, "DISKNAME": "MAIN", "DIRPATH": self.dirpath(directory),
                                  "DIRDESC": description, "SECURITY": 10})
        return list_name

    def write_control_tables(self):
        write_table(self.host("CTL/_TNAMES.DBF"), TNAMES, self.tnames)
        write_table(self.host("AREAS/%s.DBF" % self.tic_area), AREA, self.area_records)

    def write_list(self, list_name, records):
        write_table(self.list_path(list_name), FILE_LIST, records)

    def set_high_dir(self, high_dir):
        write_table(self.host("CTL/_GSET.DBF"), GSET, [{"HIGHDIR": high_dir, "SYSOPNAME": "Sysop"}])

    def write_filebone(self, text, name="filebone.na"):
        with open(self.host("TIC/" + name), "w") as f:
            f.write(text)

    def write_config(self, revision, velsetpath, tic_area):
        write_table(os.path.join(self.prog, "CTL", "_GSET.DBF"), CONFIG,
                    [{"REVISION": float(revision), "VELSETPATH": velsetpath, "TICAREA": tic_area}])

    def put_file(self, relative, size, when=datetime.datetime(2024, 3, 15, 12, 0)):
        path = self.host(relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(b"x" * size)
        stamp = when.timestamp()
        os.utime(path, (stamp, stamp))
        return path

    def exists(self, relative):
        return os.path.exists(self.host(relative))

    # Running -----------------------------------------------------------------------------------
    def run(self, *args, env=None, timeout=60):
        return run_program(self.root, *args, env=env, timeout=timeout)

    def cleanup(self):
        shutil.rmtree(self.root, ignore_errors=True)


def run_program(root, *args, env=None, timeout=60):
    """Runs ROOT/prog/quillon from ROOT/elsewhere, with no terminal: the line report goes to stderr. `env`:
    variables added to the environment."""
    return subprocess.run([os.path.join(root, "prog", "quillon"), *args], cwd=os.path.join(root, "elsewhere"),
                          env=dict(os.environ, **(env or {})), stdin=subprocess.DEVNULL, capture_output=True,
                          timeout=timeout, start_new_session=True)


def operations_of_a_run(root, *args, timeout=120):
    """The file operations an undisturbed run counts, one "N op path" line each (QUILLON_FAIL_LOG): the
    numbers that QUILLON_FAIL_AT and QUILLON_KILL_AT take."""
    log = root + "-operations.log"
    result = run_program(root, *args, env={"QUILLON_FAIL_LOG": log}, timeout=timeout)
    assert result.returncode == 0, result.stderr
    with open(log) as f:
        operations = [line.rstrip("\n") for line in f if line.strip()]
    os.unlink(log)
    return operations


def hold_lock(path, then):
    """A separate process that takes the FoxPro whole-table lock on `path`, runs the Python lines `then`
    (fcntl, sys and time imported) and ends; returns it once it holds the lock."""
    holder = subprocess.Popen(
        ["/usr/bin/python3", "-c",
         "import fcntl, sys, time\n"
         "f = open(sys.argv[1], 'r+b')\n"
         "fcntl.lockf(f, fcntl.LOCK_EX, %d, %d)\n"
         "print('locked', flush=True)\n" % (FOXPRO_LOCK_LENGTH, FOXPRO_LOCK_OFFSET) + then, path],
        stdout=subprocess.PIPE)
    assert holder.stdout.readline() == b"locked\n"
    return holder


def immutable_supported():
    """Whether chattr +i works here (CAP_LINUX_IMMUTABLE on ext2/3/4, xfs, btrfs): even root can then
    neither delete nor rename over a file."""
    with tempfile.NamedTemporaryFile(dir="/tmp") as probe:
        if subprocess.run(["chattr", "+i", probe.name], capture_output=True).returncode != 0:
            return False
        subprocess.run(["chattr", "-i", probe.name], check=True)
        return True


def make_immutable(path, on=True):
    subprocess.run(["chattr", "+i" if on else "-i", path], check=True)


SUMMARY = re.compile(r"^Summary: \d+ placed, \d+ new areas, \d+ refused, \d+ failed, \d+ left in the TIC area, "
                     r"\d+\.\d s$")


def all_transcript_lines(stdout):
    """The transcript as lines; every line must end in CR LF. The clock of AUTO-CLEANING becomes <time>."""
    text = stdout.decode("cp437")
    assert text == "" or text.endswith("\r\n"), repr(text[-20:])
    assert "\n" not in text.replace("\r\n", ""), "a line end without CR"
    lines = text[:-2].split("\r\n") if text else []
    return [re.sub(r"^AUTO-CLEANING: \d\d/\d\d/\d{2,4} \d\d:\d\d:\d\d$", "AUTO-CLEANING: <time>", l) for l in lines]


def transcript_lines(stdout):
    """The transcript without the summary line that ends each sort (summary_lines has those)."""
    return [l for l in all_transcript_lines(stdout) if not l.startswith("Summary: ")]


def summary_lines(stdout):
    """Each sort's summary line, checked for its form, its duration replaced by <S>."""
    lines = [l for l in all_transcript_lines(stdout) if l.startswith("Summary: ")]
    assert all(SUMMARY.match(l) for l in lines), lines
    return [re.sub(r"\d+\.\d s$", "<S> s", l) for l in lines]
