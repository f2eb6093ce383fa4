"""Compares what the library wrote with what the models in this folder make of the same images.

    python3 compare.py lossless FOLDER   each NAME.image ("width height bpp order" on a line, then the pixels)
                                         against NAME.stream
    python3 compare.py bilevel FOLDER    each NAME.rows ("width height mode" on a line, then rows of whole bytes)
                                         against NAME.stream, and the rows decoded from it against NAME.decoded

Prints what differs, and exits with 1 if anything does or if there is nothing to compare."""

import glob
import os
import sys

sys.dont_write_bytecode = True  # leaves the source folder as it was
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import bilevel
import lossless_stream


def read(path):
    with open(path, 'rb') as file:
        line, data = file.read().split(b'\n', 1)
    return [int(field) for field in line.split()], data


def unpack(data, width, height):
    row_bytes = (width + 7) // 8
    return [[data[y * row_bytes + x // 8] >> (7 - x % 8) & 1 for x in range(width)] for y in range(height)]


def compare_lossless(path):
    (width, height, bpp, order), pixels = read(path)
    expected = lossless_stream.lossless_stream(pixels, width, height, bpp, order)
    with open(path[:-len('.image')] + '.stream', 'rb') as file:
        written = file.read()
    return [] if written == expected else ['the stream differs from byte %d on' % first_difference(written, expected)]


def compare_bilevel(path):
    (width, height, mode), data = read(path)
    base = path[:-len('.rows')]
    with open(base + '.stream', 'rb') as file:
        written = file.read()
    with open(base + '.decoded', 'rb') as file:
        decoded = unpack(file.read(), width, height)
    problems = []
    expected = bilevel.encode(unpack(data, width, height), mode)
    if written != expected:
        problems.append('the stream differs from byte %d on' % first_difference(written, expected))
    try:
        if bilevel.decode(written, width, height, mode) != decoded:
            problems.append('the decoded rows differ')
    except bilevel.Damaged as damage:
        problems.append('the stream does not decode: %s' % damage)
    return problems


def first_difference(a, b):
    return next((i for i in range(min(len(a), len(b))) if a[i] != b[i]), min(len(a), len(b)))


def main():
    kind, folder = sys.argv[1:]
    compare, suffix = {'lossless': (compare_lossless, '.image'), 'bilevel': (compare_bilevel, '.rows')}[kind]
    paths = sorted(glob.glob(os.path.join(folder, '*' + suffix)))
    failures = 0
    for path in paths:
        for problem in compare(path):
            print('%s: %s' % (os.path.basename(path), problem))
            failures += 1
    print('%d compared, %d differences' % (len(paths), failures))
    return 1 if failures or not paths else 0


if __name__ == '__main__':
    sys.exit(main())
