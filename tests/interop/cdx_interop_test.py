"""Production indexes kept true, checked from outside: tables with compound indexes are written by an
independent fixture writer, changed through the table layer (cdx_table_tool), and every tag is then
dumped with index_dump and compared with keys computed from the table with dbfread."""
import os
import random
import shutil
import subprocess
import sys

import pytest

import cdx_fixture as fx

BUILD = os.environ.get('QUILLON_BUILD', '')
TOOL = os.path.join(BUILD, 'tests', 'interop', 'cdx_table_tool')
CORPUS = os.path.join(os.path.dirname(__file__), '..', '..', '..', 'shared', 'corpus')
if not os.path.isdir(CORPUS):
    CORPUS = '/work/shared/corpus'

FIELDS = [('NAME', 'C', 10, 0), ('CITY', 'C', 8, 0), ('QTY', 'N', 6, 0), ('AMOUNT', 'N', 9, 2), ('BORN', 'D', 8, 0)]


def upper(b):
    return bytes(c - 32 if 0x61 <= c <= 0x7A else c for c in b)


def dtos(b):
    return b if b.strip() else b' ' * 8


# Each tag: stored definition, and its keys computed here in Python, independently of the engine.
TAGS = [
    dict(name='NAME', key='UPPER(name)', keylen=10, numeric=False,
         key_of=lambda v, r, d: upper(v['NAME'])),
    dict(name='CITYNAME', key='city+name', keylen=18, numeric=False,
         key_of=lambda v, r, d: v['CITY'] + v['NAME']),
    dict(name='QTY', key='qty', keylen=8, numeric=True,
         key_of=lambda v, r, d: fx.numeric_key(float(v['QTY'].strip() or 0))),
    dict(name='AMOUNT', key='AMOUNT', keylen=8, numeric=True,
         key_of=lambda v, r, d: fx.numeric_key(float(v['AMOUNT'].strip() or 0))),
    dict(name='BORN', key='born', keylen=8, numeric=True,
         key_of=lambda v, r, d: fx.numeric_key(float(fx.julian(v['BORN'])))),
    dict(name='BORNS', key='DTOS(born)+STR(qty,6)', keylen=14, numeric=False,
         key_of=lambda v, r, d: dtos(v['BORN']) + b'%6d' % int(v['QTY'].strip() or 0)),
    dict(name='LIVE', key='UPPER(name)', **{'for': '!DELETED()'}, keylen=10, numeric=False,
         key_of=lambda v, r, d: upper(v['NAME']), for_of=lambda v, r, d: not d),
    dict(name='UCITY', key='city', unique=True, keylen=8, numeric=False,
         key_of=lambda v, r, d: v['CITY']),
]

NAMES = ['Allen', 'allen', 'Baker', 'Chan', 'Dvorak', 'Evans', 'Fischer', 'Garcia', 'Horvath', 'Ito',
         'Jones', 'Kowalski', 'Lopez', 'Mueller', 'Novak', 'Olsen', 'Petrov', 'Quinn', 'Rossi', 'Smith']
CITIES = ['Prague', 'Brno', 'Ostrava', 'Plzen', 'Liberec', 'Olomouc']


def make_rows(count, seed=7):
    rnd = random.Random(seed)
    rows = []
    for i in range(count):
        born = '' if i % 97 == 5 else '%04d%02d%02d' % (rnd.randint(1930, 2020), rnd.randint(1, 12), rnd.randint(1, 28))
        rows.append([rnd.choice(NAMES) + ('' if i % 3 else str(i % 10)), rnd.choice(CITIES),
                     str(rnd.randint(-50, 5000)), '%.2f' % (rnd.randint(-99999, 999999) / 100.0), born])
    return rows


def write_people(directory, count=300, deleted=(4, 17, 123), per_leaf=12):
    dbf = os.path.join(directory, 'PEOPLE.DBF')
    fx.write_table(dbf, FIELDS, make_rows(count), deleted=set(deleted))
    rows = fx.table_rows(dbf)
    tags = []
    for t in TAGS:
        tag = dict(t)
        tag['entries'] = fx.expected_entries(rows, t['key_of'], t.get('for_of'), t.get('unique', False))
        tags.append(tag)
    fx.write_cdx(os.path.join(directory, 'PEOPLE.CDX'), tags, per_leaf=per_leaf)
    return dbf


def dump(cdx, tag, numeric):
    out = subprocess.run(['index_dump', '--type=num' if numeric else '--type=char', cdx, tag],
                         capture_output=True, check=True).stdout
    entries = []
    for line in out.splitlines():
        key, _, recno = line.rpartition(b' ')
        entries.append((float(key) if numeric else key.rstrip(), int(recno)))
    return entries


def shown(tag, entries):
    """Expected entries in the form index_dump prints them."""
    if not tag['numeric']:
        return [(k.rstrip(), r) for k, r in entries]
    out = []
    for k, r in entries:
        bits = int.from_bytes(k, 'big')
        bits = bits & ~(1 << 63) if bits >> 63 else ~bits & 0xFFFFFFFFFFFFFFFF
        out.append((__import__('struct').unpack('>d', bits.to_bytes(8, 'big'))[0], r))
    return out


def check_all_tags(dbf):
    rows = fx.table_rows(dbf)
    cdx = dbf[:-4] + '.CDX'
    for t in TAGS:
        expected = fx.expected_entries(rows, t['key_of'], t.get('for_of'), t.get('unique', False))
        assert dump(cdx, t['name'], t['numeric']) == shown(t, expected), 'tag ' + t['name']


def tool(dbf, *args, ok=True):
    res = subprocess.run([TOOL, dbf] + [str(a) for a in args], capture_output=True, text=True)
    if ok:
        assert res.returncode == 0, res.stderr
    return res


@pytest.fixture
def people(tmp_path):
    if not shutil.which('index_dump'):
        pytest.skip('index_dump (libdbd-xbase-perl) is not installed')
    return write_people(str(tmp_path))


def tree_depth(cdx, tag_offset):
    data = open(cdx, 'rb').read()
    node, depth = int.from_bytes(data[tag_offset:tag_offset + 4], 'little'), 1
    while not int.from_bytes(data[node:node + 2], 'little') & 2:
        keylen = int.from_bytes(data[tag_offset + 12:tag_offset + 14], 'little')
        node = int.from_bytes(data[node + 12 + keylen + 4:node + 12 + keylen + 8], 'big')
        depth += 1
    return depth


def test_fixture_reads_back_in_index_dump(people):
    # The independent writer's layout is right: the third-party reader agrees with dbfread.
    check_all_tags(people)
    assert tree_depth(people[:-4] + '.CDX', 0x600) >= 3


OPERATIONS = [
    ('append', [('append', 'NAME=Zeta', 'CITY=Brno', 'QTY=42', 'AMOUNT=-7.50', 'BORN=19991231')]),
    ('append a first key', [('append', 'NAME=AAAA', 'CITY=Aachen', 'QTY=-9999', 'AMOUNT=0', 'BORN=18991231')]),
    ('append by copy', [('appendcopy', 10, 'NAME=Copy')]),
    ('append many', [('append', 'NAME=N%03d' % i, 'CITY=C%d' % (i % 4), 'QTY=%d' % (i * 37 % 500),
                      'BORN=2001%02d%02d' % (i % 12 + 1, i % 28 + 1)) for i in range(60)]),
    ('overwrite a field', [('set', 1, 'NAME=Zzzzzz'), ('set', 150, 'QTY=-1', 'BORN=')]),
    ('move a unique key holder', [('set', 1, 'CITY=Nowhere'), ('set', 2, 'CITY=Nowhere')]),
    ('delete and recall', [('delete', 8), ('delete', 9), ('recall', 4)]),
    ('delete and pack', [('delete', 1), ('delete', 2), ('delete', 250), ('pack',)]),
    ('sort', [('sort', 'NAME')]),
    ('insert blank', [('insertblank', 3)]),
    ('insert blank near the end', [('insertblank', 296), ('set', 296, 'NAME=Inserted', 'CITY=Brno')]),
    ('insert blank, then fill it', [('insertblank', 5), ('set', 5, 'NAME=Inserted', 'CITY=Brno')]),
]


@pytest.mark.parametrize('name,steps', OPERATIONS, ids=[o[0] for o in OPERATIONS])
def test_every_tag_stays_true(people, name, steps):
    for step in steps:
        tool(people, *step)
    check_all_tags(people)


def test_unique_tag_promotes_the_next_holder(people):
    # Record 1 holds its city in UCITY; once it moves away, the next record of that city must.
    rows = fx.table_rows(people)
    city = rows[0][2]['CITY'].decode().strip()
    tool(people, 'set', 1, 'CITY=Elsewhere')
    check_all_tags(people)
    holders = [r for k, r in dump(people[:-4] + '.CDX', 'UCITY', False) if k == city.encode()]
    assert holders and holders[0] > 1


def test_working_copy_leaves_the_list_index_alone_until_put_in_place(people):
    cdx = people[:-4] + '.CDX'
    copy = people[:-4] + '.$$$'
    shutil.copyfile(people, copy)
    before = open(cdx, 'rb').read()
    tool(copy, 'append', 'NAME=Draft', 'CITY=Brno', 'QTY=1')
    tool(copy, 'delete', 3)
    assert open(cdx, 'rb').read() == before
    os.replace(copy, people)
    tool(people, 'rebuild')
    check_all_tags(people)


def test_rebuild_restores_the_flag_a_rewrite_lost(people):
    data = bytearray(open(people, 'rb').read())
    data[28] = 0
    open(people, 'wb').write(data)
    tool(people, 'rebuild')
    assert open(people, 'rb').read()[28] & 1
    check_all_tags(people)


REFUSALS = [
    ('unsupported function', 'NAME', 'SOUNDEX(name)', 'NAME', 'SOUNDEX'),
    ('key length of another collation', 'NAME', 'UPPER(city)', 'NAME', 'differs'),
    ('descending order', 'QTY', None, 'QTY', 'descending'),
]


@pytest.mark.parametrize('case,tag,expr,named,reason', REFUSALS, ids=[r[0] for r in REFUSALS])
def test_unmaintainable_index_refuses_the_change_untouched(tmp_path, case, tag, expr, named, reason):
    if not shutil.which('index_dump'):
        pytest.skip('index_dump is not installed')
    dbf = write_people(str(tmp_path), count=40)
    cdx = dbf[:-4] + '.CDX'
    data = bytearray(open(cdx, 'rb').read())
    header = _tag_offset(data, tag)
    if expr is not None:
        pool = header + 512
        old_len = int.from_bytes(data[header + 510:header + 512], 'little')
        data[pool:pool + old_len] = bytes(old_len)
        data[pool:pool + len(expr)] = expr.encode()
        data[header + 510:header + 512] = (len(expr) + 1).to_bytes(2, 'little')
        data[header + 504:header + 506] = (len(expr) + 1).to_bytes(2, 'little')
        data[pool + len(expr) + 1] = 0
    else:
        data[header + 502:header + 504] = (1).to_bytes(2, 'little')
    open(cdx, 'wb').write(data)
    table_before, index_before = open(dbf, 'rb').read(), open(cdx, 'rb').read()
    for step in [('append', 'NAME=New'), ('set', 2, 'NAME=Other'), ('delete', 3), ('pack',)]:
        res = tool(dbf, *step, ok=False)
        assert res.returncode == 1, step
        assert 'PEOPLE.DBF' in res.stderr and 'tag ' + named in res.stderr and reason in res.stderr, res.stderr
        assert open(dbf, 'rb').read() == table_before, step
        assert open(cdx, 'rb').read() == index_before, step


def _tag_offset(data, name):
    root = int.from_bytes(data[0:4], 'little')
    count = int.from_bytes(data[root + 2:root + 4], 'little')
    rn, dc, tc, b = data[root + 20], data[root + 21], data[root + 22], data[root + 23]
    cursor, prev = 512, b''
    for i in range(count):
        v = int.from_bytes(data[root + 24 + i * b:root + 24 + (i + 1) * b], 'little')
        recno, dup, trail = v & ((1 << rn) - 1), (v >> rn) & ((1 << dc) - 1), (v >> (rn + dc)) & ((1 << tc) - 1)
        stored = 10 - dup - trail
        cursor -= stored
        key = prev[:dup] + data[root + cursor:root + cursor + stored] + b' ' * trail
        prev = key
        if key.rstrip() == name.encode():
            return recno
    raise KeyError(name)


def test_index_lock_waits_for_another_holder(people):
    # While another process holds the index lock byte, a change waits; it completes once released.
    import fcntl
    import struct
    import time
    cdx = people[:-4] + '.CDX'
    holder = subprocess.Popen([sys.executable, '-c', (
        'import fcntl,struct,sys,time\n'
        'f=open(sys.argv[1],"r+b")\n'
        'fcntl.fcntl(f, 37, struct.pack("hhqqi4x", fcntl.F_WRLCK, 0, 0x7FFFFFFE, 1, 0))\n'
        'print("held", flush=True)\n'
        'time.sleep(1.5)\n'), cdx], stdout=subprocess.PIPE, text=True)
    try:
        assert holder.stdout.readline().strip() == 'held'
        start = time.monotonic()
        tool(people, 'append', 'NAME=Waiter', 'CITY=Brno')
        assert time.monotonic() - start > 0.5
    finally:
        holder.wait(timeout=10)
    check_all_tags(people)


def test_change_counter_is_bumped(people):
    cdx = people[:-4] + '.CDX'
    before = int.from_bytes(open(cdx, 'rb').read()[8:12], 'big')
    tool(people, 'append', 'NAME=Count')
    assert int.from_bytes(open(cdx, 'rb').read()[8:12], 'big') > before


CORPUS_FILES = [('rooms.cdx', 'rooms.dbf')]


@pytest.mark.parametrize('cdx_name,dbf_name', CORPUS_FILES)
def test_corpus_index_with_for_tags_is_maintained(tmp_path, cdx_name, dbf_name):
    src = os.path.join(CORPUS, cdx_name)
    if not os.path.exists(src) or not shutil.which('index_dump'):
        pytest.skip('corpus or index_dump absent')
    dbf = os.path.join(str(tmp_path), 'ROOMS.DBF')
    table = bytearray(open(os.path.join(CORPUS, dbf_name), 'rb').read())
    # The sample ends its field descriptors with 0x0A instead of 0x0D, which the engine refuses as
    # damage; the index, not that header, is under test here.
    hlen = int.from_bytes(table[8:10], 'little')
    if table[hlen - 1] == 0x0A:
        table[hlen - 1] = 0x0D
    open(dbf, 'wb').write(table)
    shutil.copyfile(src, os.path.join(str(tmp_path), 'ROOMS.CDX'))
    cdx = os.path.join(str(tmp_path), 'ROOMS.CDX')
    tags = subprocess.run(['index_dump', '--type=char', cdx], capture_output=True, text=True).stdout.split()
    before = {t: dump(cdx, t, False) for t in tags}
    tool(dbf, 'append', 'ROOMNAME=Zed Room', 'FACILITY=Audio')
    after = {t: dump(cdx, t, False) for t in tags}
    new = fx.table_rows(dbf)[-1][0]
    for t in tags:
        added = [e for e in after[t] if e not in before[t]]
        assert set(before[t]) <= set(after[t]), t
        if t in ('ROOMNAME', 'FACILITY', 'AUDIO'):
            assert [r for _, r in added] == [new], t
        else:
            assert added == [], t
        assert [k for k, _ in after[t]] == sorted(k for k, _ in after[t]), t


CORPUS_INDEXES = [('rooms.cdx', 'rooms.dbf'), ('calls.CDX', 'calls.dbf'), ('contacts.CDX', 'contacts.dbf'),
                  ('setup.CDX', 'setup.dbf'), ('types.CDX', 'types.dbf')]


@pytest.mark.parametrize('cdx_name,dbf_name', CORPUS_INDEXES)
def test_corpus_indexes_read_as_index_dump_reads_them(tmp_path, cdx_name, dbf_name):
    cdx = os.path.join(CORPUS, cdx_name)
    if not os.path.exists(cdx) or not shutil.which('index_dump'):
        pytest.skip('corpus or index_dump absent')
    dbf = os.path.join(str(tmp_path), 'T.DBF')
    table = bytearray(open(os.path.join(CORPUS, dbf_name), 'rb').read())
    hlen = int.from_bytes(table[8:10], 'little')
    if table[0] in (0x03, 0xF5) and table[hlen - 1] == 0x0A:
        table[hlen - 1] = 0x0D   # see the maintenance test above
    open(dbf, 'wb').write(table)
    memo = os.path.join(CORPUS, dbf_name[:-4] + '.FPT')
    if os.path.exists(memo):
        shutil.copyfile(memo, os.path.join(str(tmp_path), 'T.FPT'))
    out = tool(dbf, 'dumptags', cdx).stdout.splitlines()
    ours, tag = {}, None
    for line in out:
        if line.startswith('TAG '):
            _, tag, kind = line.split()
            ours[tag] = (kind, [])
        else:
            key, recno = line.split()
            ours[tag][1].append((bytes.fromhex(key), int(recno)))
    listed = subprocess.run(['index_dump', '--type=char', cdx], capture_output=True, text=True).stdout.split()
    assert sorted(ours) == sorted(listed)
    for name, (kind, entries) in ours.items():
        if kind == '?':   # binary keys of another dialect: fixed-width key, blank, number, line end
            raw = subprocess.run(['index_dump', '--type=char', cdx, name], capture_output=True).stdout
            width, theirs, at = len(entries[0][0]) if entries else 0, [], 0
            while at < len(raw):
                end = raw.index(b'\n', at + width)
                theirs.append((raw[at:at + width], int(raw[at + width + 1:end])))
                at = end + 1
            assert theirs == entries, name
            continue
        theirs = dump(cdx, name, kind == 'N')
        assert [r for _, r in entries] == [r for _, r in theirs], name
        if kind == 'C':
            assert [k.rstrip() for k, _ in entries] == [k for k, _ in theirs], name
