"""Writes small tables with compound indexes byte by byte, from the format notes alone (not from the
engine), so the engine is checked against a second, independent writer. Small nodes on purpose
(few keys per leaf, few entries per interior node) give trees of two and three levels with a few
hundred records. Also computes every tag's expected content straight from a table on disk, with
dbfread for the values, for comparison with index_dump."""
import datetime
import struct

import dbfread

PAGE = 512


# ---- tables ----

def write_table(path, fields, records, deleted=(), flags=0x01):
    """fields: (name, type, length, decimals); records: lists of stored texts; deleted: 1-based numbers."""
    rlen = 1 + sum(f[2] for f in fields)
    hlen = 32 + 32 * len(fields) + 1
    out = bytearray(struct.pack('<BBBBIHH', 0x03, 124, 3, 9, len(records), hlen, rlen))
    out += bytes(16) + bytes([flags, 0, 0, 0])
    disp = 1
    for name, ftype, length, dec in fields:
        out += name.encode().ljust(11, b'\0') + ftype.encode() + struct.pack('<I', disp)
        out += bytes([length, dec]) + bytes(14)
        disp += length
    out += b'\r'
    for i, rec in enumerate(records, 1):
        out += b'*' if i in deleted else b' '
        for (name, ftype, length, dec), value in zip(fields, rec):
            text = value.encode('latin-1')
            out += text.rjust(length) if ftype == 'N' else text.ljust(length)
    out += b'\x1a'
    open(path, 'wb').write(out)


def table_rows(path):
    """(recno, deleted, values) for every record, values from dbfread, flags from the file."""
    raw = open(path, 'rb').read()
    hlen, rlen = struct.unpack_from('<HH', raw, 8)
    count = (len(raw) - hlen) // rlen
    flags = [raw[hlen + i * rlen] == 0x2A for i in range(count)]
    table = dbfread.DBF(path, load=True, raw=True)
    live, dead = iter(table.records), iter(table.deleted)
    return [(i + 1, flag, dict(next(dead) if flag else next(live))) for i, flag in enumerate(flags)]


# ---- keys ----

def numeric_key(value):
    if value == 0:
        value = 0.0
    bits = struct.unpack('>Q', struct.pack('>d', value))[0]
    bits = (~bits & 0xFFFFFFFFFFFFFFFF) if bits >> 63 else bits | (1 << 63)
    return struct.pack('>Q', bits)


def julian(ccyymmdd):
    text = ccyymmdd.decode() if isinstance(ccyymmdd, bytes) else ccyymmdd
    if not text.strip():
        return 0
    return datetime.date(int(text[:4]), int(text[4:6]), int(text[6:8])).toordinal() + 1721425


# ---- compound index ----

def _bits(n):
    return n.bit_length()


def _leaf(entries, keylen, pad, left, right, root):
    """entries: (key bytes, recno). Harbour's entry-size rule; dup kept out of either key's padding."""
    dc = tc = _bits(keylen)
    b = 3 if dc <= 8 else 4 if dc <= 12 else 5
    rn = 8 * b - 2 * dc
    while max([r for _, r in entries] + [0]) >= (1 << rn):
        b += 1
        rn += 8
    page = bytearray(PAGE)
    struct.pack_into('<HHii', page, 0, 2 | (1 if root else 0), len(entries), left, right)
    cursor, prev, prev_trail = PAGE, None, 0
    for i, (key, recno) in enumerate(entries):
        trail = len(key) - len(key.rstrip(bytes([pad])))
        dup = 0
        if prev is not None:
            limit = keylen - max(trail, prev_trail)
            while dup < limit and prev[dup] == key[dup]:
                dup += 1
        stored = key[dup:keylen - trail]
        cursor -= len(stored)
        page[cursor:cursor + len(stored)] = stored
        v = recno | dup << rn | trail << (rn + dc)
        page[24 + i * b:24 + (i + 1) * b] = v.to_bytes(b, 'little')
        prev, prev_trail = key, trail
    free = cursor - (24 + len(entries) * b)
    assert free >= 0, 'leaf overflow'
    struct.pack_into('<HIBBBBBB', page, 12, free, (1 << rn) - 1, (1 << dc) - 1, (1 << tc) - 1, rn, dc, tc, b)
    return bytes(page)


def _interior(entries, keylen, left, right, root):
    page = bytearray(PAGE)
    struct.pack_into('<HHii', page, 0, 1 if root else 0, len(entries), left, right)
    at = 12
    for key, recno, child in entries:
        page[at:at + keylen] = key
        struct.pack_into('>II', page, at + keylen, recno, child)
        at += keylen + 8
    return bytes(page)


def _tree(entries, keylen, pad, first, per_leaf, per_interior):
    """Bottom-up, fixed numbers of keys per node. Returns (pages, root offset)."""
    pages, level, leaf, nxt = [], entries, True, first
    while True:
        per = per_leaf if leaf else per_interior
        groups = [level[i:i + per] for i in range(0, len(level), per)] or [[]]
        offsets = [nxt + i * PAGE for i in range(len(groups))]
        up = []
        for i, group in enumerate(groups):
            left = offsets[i - 1] if i else -1
            right = offsets[i + 1] if i + 1 < len(groups) else -1
            root = len(groups) == 1
            if leaf:
                pages.append(_leaf(group, keylen, pad, left, right, root))
                if group:
                    up.append((group[-1][0], group[-1][1], offsets[i]))
            else:
                pages.append(_interior(group, keylen, left, right, root))
                up.append((group[-1][0], group[-1][1], offsets[i]))
        nxt += len(groups) * PAGE
        if len(groups) == 1:
            return pages, offsets[0]
        level, leaf = up, False


def _header(root, keylen, options, key_expr, for_expr, order=0):
    page = bytearray(2 * PAGE)
    struct.pack_into('<IIIHBB', page, 0, root, 0, 0, keylen, options, 1)
    k, f = key_expr.encode(), for_expr.encode()
    struct.pack_into('<HHHHH', page, 502, order, len(k) + 1, len(f) + 1, 0, len(k) + 1)
    page[PAGE:PAGE + len(k)] = k
    page[PAGE + len(k) + 1:PAGE + len(k) + 1 + len(f)] = f
    return bytes(page)


def write_cdx(path, tags, per_leaf=12, per_interior=3):
    """tags: dicts name, key (expression), for (expression or ''), unique, numeric, keylen,
    entries [(key bytes, recno)] already sorted, FOR and UNIQUE applied."""
    body, offsets, nxt = [], {}, 0x600
    for tag in tags:
        pad = 0 if tag['numeric'] else 0x20
        pages, root = _tree(tag['entries'], tag['keylen'], pad, nxt + 2 * PAGE, per_leaf, per_interior)
        options = 0x60 | (0x01 if tag.get('unique') else 0) | (0x08 if tag.get('for') else 0)
        body.append(_header(root, tag['keylen'], options, tag['key'], tag.get('for', ''), tag.get('order', 0)))
        body.extend(pages)
        offsets[tag['name']] = nxt
        nxt += 2 * PAGE + len(pages) * PAGE
    names = sorted(offsets)
    directory = _leaf([(n.encode().ljust(10), offsets[n]) for n in names], 10, 0x20, -1, -1, True)
    out = _header(0x400, 10, 0xE0, '', '') + directory + b''.join(body)
    open(path, 'wb').write(out)


def expected_entries(rows, key_of, for_of=None, unique=False):
    """Sorted (key bytes, recno) for a tag, from table rows as table_rows() returns them."""
    entries = sorted((key_of(values, recno, deleted), recno) for recno, deleted, values in rows
                     if for_of is None or for_of(values, recno, deleted))
    if unique:
        seen, kept = set(), []
        for key, recno in entries:
            if key not in seen:
                seen.add(key)
                kept.append((key, recno))
        entries = kept
    return entries
