"""Checks the record structure of a workbook's Workbook stream, which readers
such as xlrd partly skip: record lengths, the shared-string table and its
CONTINUE records, the EXTSST buckets, and the cells' string indexes.

Run with /usr/bin/python3. Prints one line "sst=<strings> continue=<records>
buckets=<count> cells=<count>" and exits 0 when the stream holds together;
otherwise prints each fault and exits 1.
"""
import struct
import sys

from xlrd.compdoc import CompDoc

BOF, EOF, BOUNDSHEET, SST, CONTINUE, EXTSST = 0x0809, 0x000A, 0x0085, 0x00FC, 0x003C, 0x00FF
DIMENSIONS, LABELSST = 0x0200, 0x00FD
MAX_DATA = 8224

faults = []


def fault(text):
    faults.append(text)


with open(sys.argv[1], "rb") as f:
    stream = CompDoc(f.read()).get_named_stream("Workbook")
if stream is None:
    print("no Workbook stream")
    sys.exit(1)

# Every record: (type, start of its header, its data).
records = []
at = 0
while at < len(stream):
    if at + 4 > len(stream):
        fault("a record header is cut off at %d" % at)
        break
    kind, length = struct.unpack_from("<HH", stream, at)
    if length > MAX_DATA:
        fault("record 0x%04X at %d holds %d bytes" % (kind, at, length))
    if at + 4 + length > len(stream):
        fault("record 0x%04X at %d runs past the stream" % (kind, at))
    records.append((kind, at, stream[at + 4:at + 4 + length]))
    at += 4 + length
if not records or records[-1][0] != EOF:
    fault("the stream does not end with EOF")

sheet_bofs = [start for kind, start, data in records[1:] if kind == BOF]
for kind, start, data in records:
    if kind == BOUNDSHEET and struct.unpack_from("<I", data)[0] not in sheet_bofs:
        fault("BOUNDSHEET at %d names no worksheet BOF" % start)

# The shared strings: where each starts in the stream and in its record.
strings, starts = [], []
total = unique = None
continues = buckets = cells = 0
i = next((n for n, r in enumerate(records) if r[0] == SST), None)
if i is None:
    fault("no SST record")
else:
    total, unique = struct.unpack_from("<II", records[i][2])
    pieces = [records[i]]
    while i + 1 < len(records) and records[i + 1][0] == CONTINUE:
        i += 1
        pieces.append(records[i])
    continues = len(pieces) - 1
    piece, pos = 0, 8
    for n in range(unique):
        kind, start, data = pieces[piece]
        if pos == len(data) and piece + 1 < len(pieces):
            piece, pos = piece + 1, 0
            kind, start, data = pieces[piece]
        if pos + 3 > len(data):
            fault("string %d's header is split or missing" % n)
            break
        length, flags = struct.unpack_from("<HB", data, pos)
        if flags not in (0, 1):
            fault("string %d has flags 0x%02X" % (n, flags))
            break
        starts.append((start + 4 + pos, 4 + pos))
        pos += 3
        chars = []
        while True:
            size = 2 if flags else 1
            take = min(length - len(chars), (len(data) - pos) // size)
            raw = data[pos:pos + take * size]
            chars.extend(raw.decode("utf-16-le", "surrogatepass") if flags else raw.decode("latin-1"))
            pos += take * size
            if len(chars) == length:
                break
            if pos != len(data):
                fault("string %d leaves %d bytes unused in its record" % (n, len(data) - pos))
            if piece + 1 == len(pieces):
                fault("string %d is cut off" % n)
                break
            piece, pos = piece + 1, 0
            kind, start, data = pieces[piece]
            if not data or data[0] not in (0, 1):
                fault("string %d continues without a flags byte" % n)
                break
            flags = data[0]
            pos = 1
        strings.append("".join(chars))
    if piece != len(pieces) - 1 or pos != len(pieces[piece][2]):
        fault("the shared strings leave bytes over")

    # Each bucket names the stream position of its first string and its
    # offset inside the record that holds it, the record header included.
    ext = [data for kind, start, data in records if kind == EXTSST]
    if len(ext) != 1:
        fault("%d EXTSST records" % len(ext))
    else:
        data = ext[0]
        per_bucket = struct.unpack_from("<H", data)[0]
        buckets = (len(data) - 2) // 8
        if per_bucket < 8:
            fault("EXTSST has %d strings a bucket" % per_bucket)
        elif buckets != (len(starts) + per_bucket - 1) // per_bucket:
            fault("EXTSST has %d buckets for %d strings of %d" % (buckets, len(starts), per_bucket))
        for b in range(buckets):
            position, offset, _ = struct.unpack_from("<IHH", data, 2 + 8 * b)
            n = b * per_bucket
            if n < len(starts) and (position, offset) != starts[n]:
                fault("bucket %d says (%d, %d), its string %d is at (%d, %d)" %
                      ((b, position, offset, n) + starts[n]))

# The cells: each names a string, and the dimensions bound them.
rows, columns = [], []
dimensions = None
for kind, start, data in records:
    if kind == DIMENSIONS:
        dimensions = struct.unpack_from("<IIHH", data)
    elif kind == LABELSST:
        row, column, _, index = struct.unpack_from("<HHHI", data)
        cells += 1
        rows.append(row)
        columns.append(column)
        if unique is not None and index >= unique:
            fault("the cell at %d,%d names string %d of %d" % (row, column, index, unique))
if total is not None and total != cells:
    fault("SST counts %d cells, the sheet holds %d" % (total, cells))
expected = (min(rows), max(rows) + 1, min(columns), max(columns) + 1) if cells else (0, 0, 0, 0)
if dimensions != expected:
    fault("DIMENSIONS %r for cells spanning %r" % (dimensions, expected))

if faults:
    print("\n".join(faults[:10]))
    if len(faults) > 10:
        print("and %d more" % (len(faults) - 10))
    sys.exit(1)
print("sst=%d continue=%d buckets=%d cells=%d" % (len(strings), continues, buckets, cells))
