#!/usr/bin/python3
"""Writes one face of a font collection (.ttc) as a font file of its own.

usage: extract-font-face.py <collection> <family> <output>

The windows load the application font from one file; Debian ships the CJK
faces only as collections, so the build takes the wanted face out of it.
"""
import sys

from fontTools.ttLib import TTCollection


def family_of(font):
    names = font["name"]
    for name_id in (16, 1):
        record = names.getName(name_id, 3, 1, 0x409)
        if record is not None:
            return record.toUnicode()
    return ""


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    collection, family, output = sys.argv[1:]
    for font in TTCollection(collection).fonts:
        if family_of(font) == family:
            font.save(output)
            return
    sys.exit(f"no face '{family}' in {collection}")


if __name__ == "__main__":
    main()
