#!/usr/bin/env python3
# Writes the seeds of fuzz_component, fuzz_page and fuzz_roundtrip from a real
# book and the component fixtures:
#   make_input_seeds.py BOOK
# BOOK is the sample book as the maker writes it (build-sample-book
# examples/sample-book BOOK). The book is read here with a small parser of
# its own; the seeds land in corpus-component, corpus-page and
# corpus-roundtrip beside this script.
import os
import re
import struct
import sys
import zlib

here = os.path.dirname(os.path.abspath(__file__))
fixtures = os.path.join(here, "..", "tests", "fixtures", "component")


def read_book(path):
    data = open(path, "rb").read()
    assert data[:5] == b".HHFS" and data[25] == 1, "not a complete container"
    table_start, table_end = struct.unpack_from("<qq", data, 34)
    table = data[table_start:table_end]
    if data[50] == 1:
        table = zlib.decompress(table)
    pos = 0

    def value():
        nonlocal pos
        tag = table[pos]
        pos += 1
        if tag in (2, 3, 4, 19):
            n = {2: 1, 3: 2, 4: 4, 19: 8}[tag]
            v = int.from_bytes(table[pos:pos + n], "little", signed=True)
            pos += n
            return v
        if tag == 6:
            n = table[pos]
            pos += 1
        elif tag in (12, 20):
            n = struct.unpack_from("<i", table, pos)[0]
            pos += 4
        else:
            raise ValueError("tag %d" % tag)
        s = table[pos:pos + n]
        pos += n
        return s

    entries = {}
    while pos < len(table):
        assert table[pos:pos + 4] == b"HHFS"
        pos += 4
        name = value()
        size, _, start, end, fmt, _ = (value() for _ in range(6))
        pos += 16
        value()
        value()
        raw = data[start:end]
        entries[name.decode("utf-8")] = zlib.decompress(raw) if fmt == 1 else raw
    return entries


def write(folder, name, data):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def hex_fixture(name):
    return bytes(int(x, 16) for x in open(os.path.join(fixtures, name)).read().split())


def payload(resource, prop):
    # The byte block of a property: name, tag 0x0A, 32-bit length, bytes.
    at = resource.index(bytes([len(prop)]) + prop + b"\x0a") + 2 + len(prop)
    n = struct.unpack_from("<i", resource, at)[0]
    return resource[at + 4:at + 4 + n]


def component_seeds(entries, out):
    tree, images = entries["###INTERNAL\\tree"], entries["###INTERNAL\\imagelist"]
    write(out, "book-tree", tree)
    write(out, "book-imagelist", images)
    write(out, "book-tree-items", payload(tree, b"Items.Data"))
    write(out, "book-imagelist-bitmap", payload(images, b"Bitmap"))
    fixture_tree = hex_fixture("tree-help-intro.hex")
    write(out, "fixture-tree", fixture_tree)
    write(out, "fixture-tree-items", payload(fixture_tree, b"Items.Data"))
    write(out, "fixture-imagelist", hex_fixture("imagelist-three.hex"))


def fixture_pages():
    # The maker's page fixtures, named as a book made from their folder would link them.
    root = os.path.join(here, "..", "tests", "fixtures", "maker-pages")
    for folder, _, files in sorted(os.walk(root)):
        for f in sorted(files):
            path = os.path.join(folder, f)
            yield os.path.relpath(path, root).replace(os.sep, "\\"), open(path, "rb").read()


def page_seeds(entries, out):
    n = 0
    pages = [(name[len("user-data\\"):], data) for name, data in sorted(entries.items())
             if name.startswith("user-data\\")]
    for link, data in pages + list(fixture_pages()):
        if not re.search(r"\.(html?|txt|css)$", link, re.I):
            continue
        refs = sorted(set(re.findall(rb'(?:href|src)="([^"]*)"', data))) or [b""]
        for ref in refs:
            n += 1
            write(out, "page-%02d" % n, link.encode() + b"\0" + ref + b"\0" + data)


def short(b):
    b = b[:255]
    return bytes([len(b)]) + b


def i32(v):
    return struct.pack("<i", v)


def session(entries, flags, prefix=b"", add_from_stream=False, abort=False, fault=None, prepared=False):
    """One writer session in fuzz_roundtrip's input form: the book's own
    entries, internal ones stored and pages zlib-compressed at level 2."""
    s = bytes([flags])
    if flags & 1:
        s += short(prefix)
    for text in (b"Sample Book", b"", b"", b"", b"", b""):
        s += short(text)
    s += i32(0) + i32(0)
    if flags & 0x20:
        s += bytes(range(16))
    # Extra info: one text and one integer field (read only with flag 0x40).
    s += bytes([2])
    s += short(b"note") + bytes([0]) + short(b"hi") + struct.pack("<I", 0) + bytes([0]) + i32(0) + bytes([0])
    s += short(b"count") + bytes([1]) + short(b"") + struct.pack("<I", 12345) + bytes([3]) + i32(0) + bytes([0])
    if flags & 0x80:
        at, raise_ = fault  # the target fails at its write number at + 1
        s += bytes([at, raise_])
    for k, (name, data) in enumerate(sorted(entries.items())):
        internal = name.startswith("###INTERNAL\\")
        op = 0 if internal else 1
        if add_from_stream and not internal:
            op |= 0x04 | (0x08 if abort and k % 3 == 0 else 0)
        if prepared and not internal:
            op |= 0x44
        piece = data[:4095]
        repeat = 0 if len(piece) == len(data) else 192 + 3  # four times the piece
        s += bytes([op]) + short(name.encode()) + bytes([0 if internal else 2, 0])
        s += i32(0) + i32(0) + short(b"")
        s += bytes([len(piece) & 0xFF, len(piece) >> 8]) + piece + bytes([repeat])
        if op & 0x44 == 0x44:
            pass  # prepared: nothing more
        elif op & 0x04:
            if piece:
                s += bytes([0])
            if op & 0x08:
                s += bytes([0])  # abort at the first progress call
        else:
            s += bytes([255, 7])  # written in pieces of 32641 bytes
    return s


def roundtrip_seeds(entries, out):
    write(out, "book-stored-table", session(entries, 0x00))
    write(out, "book-compressed-table-extra", session(entries, 0x08 | 0x40 | 0x20))
    write(out, "book-after-data-locator1", session(entries, 0x01 | 0x02, prefix=b"x" * 100))
    write(out, "book-after-data-locator2", session(entries, 0x01 | 0x04, prefix=b"y" * 20))
    write(out, "book-added-from-streams", session(entries, 0x00, add_from_stream=True))
    write(out, "book-aborted-adds", session(entries, 0x08, add_from_stream=True, abort=True))
    write(out, "book-prepared-pages", session(entries, 0x00, prepared=True))
    write(out, "book-prepared-pages-failing-target", session(entries, 0x80, prepared=True, fault=(8, 0)))
    write(out, "book-target-short-write", session(entries, 0x80, fault=(6, 0)))
    write(out, "book-target-fails-adding", session(entries, 0x80, add_from_stream=True, fault=(9, 1)))


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_input_seeds.py BOOK")
    entries = read_book(sys.argv[1])
    component_seeds(entries, os.path.join(here, "corpus-component"))
    page_seeds(entries, os.path.join(here, "corpus-page"))
    roundtrip_seeds(entries, os.path.join(here, "corpus-roundtrip"))


main()
