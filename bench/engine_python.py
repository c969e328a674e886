#!/usr/bin/python3
"""The baseline of bench/engine: the same four operations on the same file list through python3-dbf
(dbf_type='db3'). Prints one JSON object on its last line: per operation, [wall seconds, CPU seconds]."""
import datetime
import json
import os
import shutil
import sys
import time

import dbf

FILE_LIST = "ENTRYTYPE N(2,0); DOSNAME C(12); SIZE N(4,0); DATE D; DESCRIPTIO C(76); DLCOUNT N(3,0)"
FIELDS = ["entrytype", "dosname", "size", "date", "descriptio", "dlcount"]


def records(n):
    """The records bench/engine writes: the same generator, the same values."""
    x = 12345
    for i in range(n):
        x = (x * 1103515245 + 12345) & 0x7FFFFFFF
        name = "F%07d.ZIP" % (x % 10000000)
        yield (1, name, (x >> 8) % 10000, datetime.date(1990 + i % 10, 1 + i % 12, 1 + i % 28),
               "Description of file number %d" % i, i % 1000)


def timed(operation):
    """Wall-clock and CPU seconds of one operation."""
    start, start_cpu = time.perf_counter(), time.process_time()
    operation()
    return [time.perf_counter() - start, time.process_time() - start_cpu]


def main():
    directory, n = sys.argv[1], int(sys.argv[2])
    appended = os.path.join(directory, "append.dbf")
    to_pack = os.path.join(directory, "pack.dbf")
    to_sort = os.path.join(directory, "sort.dbf")
    seconds = {}

    def append():
        table = dbf.Table(appended, FILE_LIST, dbf_type="db3")
        table.open(dbf.READ_WRITE)
        for record in records(n):
            table.append(record)
        table.close()
    seconds["append"] = timed(append)

    shutil.copy(appended, to_pack)
    table = dbf.Table(to_pack)
    table.open(dbf.READ_WRITE)
    for i, record in enumerate(table):
        if i % 2 == 0:
            dbf.delete(record)
    table.close()

    def pack():
        table = dbf.Table(to_pack)
        table.open(dbf.READ_WRITE)
        table.pack()
        table.close()
    seconds["pack"] = timed(pack)

    shutil.copy(appended, to_sort)

    def sort():
        # As the engine sorts: every record keyed by DOSNAME, stable, and only records out of place rewritten.
        table = dbf.Table(to_sort)
        table.open(dbf.READ_WRITE)
        rows = [(record.dosname, {f: record[f] for f in FIELDS}) for record in table]
        order = sorted(range(len(rows)), key=lambda i: rows[i][0])
        for place, source in enumerate(order):
            if place != source:
                dbf.write(table[place], **rows[source][1])
        table.close()
    seconds["sort"] = timed(sort)

    def scan():
        table = dbf.Table(to_sort)
        table.open(dbf.READ_ONLY)
        seen = 0
        for record in table:
            for f in FIELDS:
                seen += record[f] is not None
        table.close()
    runs = [timed(scan) for _ in range(3)]
    seconds["scan"] = [min(r[0] for r in runs), min(r[1] for r in runs)]
    print(json.dumps(seconds))


if __name__ == "__main__":
    main()
