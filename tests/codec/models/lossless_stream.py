"""The lossless stream, written again from its description in docs/formats.md and kept apart from the library,
so that the two can be compared byte for byte. It is slow, and meant for small images."""

import struct

WINDOW, LONGEST = 8192, 256
NONE = WINDOW


def arrange(pixels, width, height, bpp):
    """Every other row reversed, the first one included; 24-bit rows as planes, eight rows at a time."""
    row_bytes = width * bpp // 8
    rows = [pixels[y * row_bytes:(y + 1) * row_bytes] for y in range(height)]
    if bpp == 8:
        return b''.join(row[::-1] if y % 2 == 0 else row for y, row in enumerate(rows))
    out = bytearray()
    for top in range(0, height, 8):
        for plane in range(3):
            for y in range(top, min(top + 8, height)):
                line = rows[y][plane::3]
                out += line[::-1] if y % 2 == 0 else line
    return bytes(out)


class BitList:
    def __init__(self):
        self.bits = []

    def rice(self, value, low_bits):
        self.bits += [0] * (value >> low_bits) + [1]
        self.bits += [value >> i & 1 for i in range(low_bits - 1, -1, -1)]

    def whole_bytes(self, pad):
        bits = self.bits + [0] * (-len(self.bits) % 8 if pad else 0)
        return bytes(int(''.join(map(str, bits[i:i + 8])), 2) for i in range(0, len(bits) // 8 * 8, 8))


def signed(byte):
    return byte - 256 if byte >= 128 else byte


def code_blocks(data):
    """Each block of 64 bytes loses its common zero bits and becomes Rice codes of its best differences."""
    out = BitList()
    shift, last = 0, [0, 0, 0]
    for start in range(0, len(data), 64):
        block = list(data[start:start + 64])
        common = 0
        for byte in block:
            common |= byte
        new_shift = (common & -common).bit_length() - 1 if common else 8
        block = [byte >> new_shift for byte in block]
        if new_shift != shift:
            out.rice(4, 2)
            out.rice(new_shift, 2)
            shift = new_shift
        best, best_order = block, 0
        best_cost = sum(abs(signed(byte)) for byte in block)
        for order in (1, 2, 3):
            previous, differences = last[order - 1], []
            for byte in block:
                differences.append((byte - previous) % 256)
                previous = byte
            last[order - 1] = block[-1]
            block = differences
            cost = sum(abs(signed(byte)) for byte in block)
            if cost < best_cost:
                best, best_order, best_cost = block, order, cost
        low_bits = (best_cost // len(block)).bit_length()
        out.rice(best_order, 2)
        out.rice(low_bits, 0)
        for byte in best:
            value = signed(byte)
            out.rice(2 * value if value >= 0 else -2 * value - 1, low_bits)
    return out.whole_bytes(pad=True)


class Model:
    """Values ranked by count; rank 1 has the top of the interval."""

    def __init__(self, count):
        self.count = count
        self.rank_of = list(range(1, count + 1))
        self.value_of = [0] + list(range(count))
        self.frequency = [0] + [1] * count
        self.above = [count - rank for rank in range(count + 1)]  # the counts of the later ranks; [0] is all

    def update(self, rank):
        if self.above[0] >= 32767:
            total = 0
            for i in range(self.count, 0, -1):
                self.above[i] = total
                self.frequency[i] = (self.frequency[i] + 1) // 2
                total += self.frequency[i]
            self.above[0] = total
        first = rank
        while self.frequency[first - 1] == self.frequency[first]:
            first -= 1
        if first < rank:
            a, b = self.value_of[first], self.value_of[rank]
            self.value_of[first], self.value_of[rank] = b, a
            self.rank_of[a], self.rank_of[b] = rank, first
        self.frequency[first] += 1
        self.above[:first] = [count + 1 for count in self.above[:first]]


class ArithmeticCoder:
    def __init__(self):
        self.low, self.high, self.pending, self.bits = 0, 1 << 17, 0, []

    def settle(self, bit):
        self.bits += [bit] + [1 - bit] * self.pending
        self.pending = 0

    def narrow(self, low, high):
        self.low, self.high = low, high
        while True:
            if self.high <= 1 << 16:
                self.settle(0)
            elif self.low >= 1 << 16:
                self.settle(1)
                self.low -= 1 << 16
                self.high -= 1 << 16
            elif self.low >= 1 << 15 and self.high <= 3 << 15:
                self.pending += 1
                self.low -= 1 << 15
                self.high -= 1 << 15
            else:
                break
            self.low *= 2
            self.high *= 2

    def code(self, model, value):
        rank, size = model.rank_of[value], self.high - self.low
        self.narrow(self.low + size * model.above[rank] // model.above[0],
                    self.low + size * model.above[rank - 1] // model.above[0])
        model.update(rank)

    def code_even_bit(self, bit):
        middle = self.low + (self.high - self.low) // 2
        self.narrow(self.low, middle) if bit else self.narrow(middle, self.high)

    def finish(self):
        self.pending += 1
        self.settle(1 if self.low >= 1 << 15 else 0)
        coded = BitList()
        coded.bits = self.bits
        return coded.whole_bytes(pad=True)


class MatchTrees:
    """For each first byte, a binary search tree of the strings that start in the window."""

    def __init__(self):
        self.ring = bytearray(WINDOW + LONGEST - 1)
        self.parent = [NONE] * (WINDOW + 1)
        self.left = [NONE] * (WINDOW + 1)
        self.right = [NONE] * (WINDOW + 1 + 256)
        self.length = self.distance = 0

    def insert(self, r):
        ring, node, go_right = self.ring, WINDOW + 1 + self.ring[r], True
        self.left[r] = self.right[r] = NONE
        self.length = 0
        while True:
            child = self.right if go_right else self.left
            if child[node] == NONE:
                child[node] = r
                self.parent[r] = node
                return
            node = child[node]
            # The length of the strings' common start; their first bytes are the same.
            differences = int.from_bytes(ring[r + 1:r + LONGEST], 'big') ^ \
                int.from_bytes(ring[node + 1:node + LONGEST], 'big')
            i = 1 + (8 * (LONGEST - 1) - differences.bit_length()) // 8
            go_right = i == LONGEST or ring[r + i] > ring[node + i]
            distance = (r - node) % WINDOW
            if i >= 3 and (i > self.length or (i == self.length and distance < self.distance)):
                self.length, self.distance = i, distance
            if i == LONGEST:
                break
        self.parent[r], self.left[r], self.right[r] = self.parent[node], self.left[node], self.right[node]
        self.parent[self.left[node]] = self.parent[self.right[node]] = r
        self.replace_child(node, r)
        self.parent[node] = NONE

    def replace_child(self, node, heir):
        above = self.parent[node]
        if self.right[above] == node:
            self.right[above] = heir
        else:
            self.left[above] = heir

    def delete(self, p):
        if self.parent[p] == NONE:
            return
        if self.right[p] == NONE:
            heir = self.left[p]
        elif self.left[p] == NONE:
            heir = self.right[p]
        else:
            heir = self.left[p]
            if self.right[heir] != NONE:
                while self.right[heir] != NONE:
                    heir = self.right[heir]
                self.right[self.parent[heir]] = self.left[heir]
                self.parent[self.left[heir]] = self.parent[heir]
                self.left[heir] = self.left[p]
                self.parent[self.left[p]] = heir
            self.right[heir] = self.right[p]
            self.parent[self.right[p]] = heir
        self.parent[heir] = self.parent[p]
        self.replace_child(p, heir)
        self.parent[p] = NONE


def code_tokens(data):
    """LZ77 over the window, with literals, lengths and distances coded arithmetically."""
    coder, tokens, distance_bits = ArithmeticCoder(), Model(510), Model(14)
    trees = MatchTrees()
    ring = trees.ring
    s, r = 0, WINDOW - LONGEST
    look_ahead = min(LONGEST, len(data))
    ring[r:r + look_ahead] = data[:look_ahead]
    taken = look_ahead
    for back in range(1, LONGEST + 1):
        trees.insert(r - back)
    trees.insert(r)
    while look_ahead > 0:
        length = min(trees.length, look_ahead)
        if length < 3:
            length = 1
            coder.code(tokens, ring[r])
        else:
            coder.code(tokens, 253 + length)
            offset = trees.distance - 1
            coder.code(distance_bits, offset.bit_length())
            for i in range(offset.bit_length()):
                coder.code_even_bit(offset >> i & 1)
        for _ in range(length):
            trees.delete(s)
            if taken < len(data):
                ring[s] = data[taken]
                if s < LONGEST - 1:
                    ring[WINDOW + s] = data[taken]
                taken += 1
            else:
                look_ahead -= 1
            s, r = (s + 1) % WINDOW, (r + 1) % WINDOW
            if look_ahead > 0:
                trees.insert(r)
    return coder.finish()


def lossless_stream(pixels, width, height, bpp, order, user_data=b''):
    header = b'KZRW' + struct.pack('<6I', width, height, bpp, len(user_data), 0, order)
    return header + user_data + code_tokens(code_blocks(arrange(pixels, width, height, bpp)))
