"""The 1-bit codec's stream, written again from its description in docs/formats.md and the encoder's rules, and
kept apart from the library, so that the two can be compared bit for bit. Rows are lists of 0 and 1."""

SMALL_VALUES, PAIR_VALUES = 64, 188
V0, HORIZONTAL, PASS, LONG_RUN = 4, 9, 10, 11


class Tree:
    """An adaptive Huffman tree: node 0 is the root, no node is heavier than the one before it, and the two
    children of a node are adjacent, the first standing for 0."""

    def __init__(self, values):
        self.escape = values + 1
        self.weight, self.parent, self.is_leaf = [2, 1, 1], [None, 0, 0], [False, True, True]
        self.child = [1, values, values + 1]  # of a leaf, its value
        self.leaf_of = {values: 1, values + 1: 2}

    def code(self, value):
        node, bits = self.leaf_of[value], []
        while node:
            bits.append(node - self.child[self.parent[node]])
            node = self.parent[node]
        return bits[::-1]

    def add(self, value):
        lightest, first = len(self.weight) - 1, len(self.weight)
        self.weight += [self.weight[lightest], 0]
        self.parent += [lightest, lightest]
        self.is_leaf += [True, True]
        self.child += [self.child[lightest], value]
        self.leaf_of[self.child[lightest]], self.leaf_of[value] = first, first + 1
        self.is_leaf[lightest], self.child[lightest] = False, first

    def place(self, node):
        if self.is_leaf[node]:
            self.leaf_of[self.child[node]] = node
        else:
            self.parent[self.child[node]] = self.parent[self.child[node] + 1] = node

    def update(self, value):
        if self.weight[0] == 36864:
            self.rebuild()
        node = self.leaf_of[value]
        while True:
            self.weight[node] += 1
            if node == 0:
                return
            place = node
            while self.weight[place - 1] < self.weight[node]:
                place -= 1
            if place != node:
                for field in (self.weight, self.is_leaf, self.child):
                    field[place], field[node] = field[node], field[place]
                self.place(place)
                self.place(node)
                node = place
            node = self.parent[node]

    def rebuild(self):
        count = len(self.weight)
        leaves = [(self.child[i], (self.weight[i] + 1) // 2) for i in range(count) if self.is_leaf[i]]
        weight, is_leaf, child = [0] * count, [False] * count, [0] * count
        vacant = count - len(leaves)
        for i, (value, halved) in enumerate(leaves):
            weight[vacant + i], is_leaf[vacant + i], child[vacant + i] = halved, True, value
        pair = count - 2
        for vacant in range(vacant - 1, -1, -1):
            total, place = weight[pair] + weight[pair + 1], vacant
            while place + 1 < count and weight[place + 1] > total:  # ahead of the nodes of its own weight
                weight[place], is_leaf[place], child[place] = weight[place + 1], is_leaf[place + 1], child[place + 1]
                place += 1
            weight[place], is_leaf[place], child[place] = total, False, pair
            pair -= 2
        self.weight, self.is_leaf, self.child, self.parent = weight, is_leaf, child, [None] * count
        for node in range(count):
            self.place(node)


class Models:
    def __init__(self, older_variant=False):
        self.pairs = [Tree(PAIR_VALUES) for _ in range(12)]
        self.after_widest = {event: (Tree(SMALL_VALUES), Tree(SMALL_VALUES)) for event in (0, 8)}
        self.halves, self.counts = Tree(SMALL_VALUES), Tree(SMALL_VALUES)
        self.runs = [[Tree(SMALL_VALUES) for _ in range(3)] for _ in range(2)]
        self.top_bits = 3 if older_variant else 6
        self.last_event = V0


# ---- Writing ----

class Writer:
    def __init__(self):
        self.bits, self.models = [], Models()

    def raw(self, value, count):
        self.bits += [value >> i & 1 for i in range(count - 1, -1, -1)]

    def small(self, tree, value, raw_bits):
        if value in tree.leaf_of:
            self.bits += tree.code(value)
        else:
            self.bits += tree.code(tree.escape)
            self.raw(value, raw_bits)
            tree.add(value)
        tree.update(value)

    def pair(self, first, second):
        models = self.models
        if models.last_event in models.after_widest:
            first_tree, second_tree = models.after_widest[models.last_event]
            self.small(first_tree, first, 4)
            self.small(second_tree, second, 4)
        else:
            tree, value = models.pairs[models.last_event], first * 16 + second
            if value in tree.leaf_of:
                self.bits += tree.code(value)
            else:
                self.bits += tree.code(tree.escape)
                self.small(models.halves, first, 4)
                self.small(models.halves, second, 4)
                tree.add(value)
            tree.update(value)
        models.last_event = second

    def run(self, color, length):
        low, middle, top = self.models.runs[color]
        if length < 32:
            return self.small(low, length, 6)
        self.small(low, length % 32 + 32, 6)
        h = length // 32
        if h < 16:
            return self.small(middle, h, 5)
        self.small(middle, h % 16 + 16, 5)
        self.small(top, h // 16, self.models.top_bits)

    def whole_bytes(self):
        bits = self.bits[:len(self.bits) // 8 * 8]
        return bytes(int(''.join(map(str, bits[i:i + 8])), 2) for i in range(0, len(bits), 8))


class RowStore:
    """A row as the encoder keeps it. Past the last pixel its rules see 0-bits up to a multiple of 32 pixels,
    and 1-bits after that."""

    def __init__(self, pixels):
        width = len(pixels)
        padded = -(-width // 32) * 32
        self.width, self.bits = width, list(pixels) + [0] * (padded - width) + [1] * 64

    def __getitem__(self, x):
        return self.bits[x]

    def __setitem__(self, x, bit):
        self.bits[x] = bit

    def next_change(self, x):
        """The first change of colour after x, or the width."""
        if x >= self.width:
            return self.width
        color = self.bits[x]
        x += 1
        while x < self.width and self.bits[x] == color:
            x += 1
        return x

    def change_to(self, x, color, at_start=False):
        """The first position after x (from x on at the start, with a 1 before the row) where the row turns to
        `color`, or the width."""
        x = x if at_start else x + 1
        while x < self.width:
            if self.bits[x] == color and (self.bits[x - 1] if x > 0 else 1) != color:
                return x
            x += 1
        return self.width


def clean(above, row, below):
    """Evens out edges and drops specks and holes, away from the first and last 19 columns."""
    P, C, N = above, row, below
    for p in range(19, row.width - 19, 2):
        if C[p - 1] == 0 and not (C[p + 2] and C[p + 3]) and (C[p] or C[p + 1]):
            if (not P[p] and not P[p + 1] and N[p - 1] and N[p] and N[p + 1]) or \
               (not N[p] and not N[p + 1] and P[p - 1] and P[p] and P[p + 1]):
                C[p] = C[p + 1] = 0
        elif C[p - 1] == 1 and not (C[p] and C[p + 1]) and (C[p + 2] or C[p + 3]):
            if (not N[p - 1] and not N[p] and not N[p + 1] and P[p] and P[p + 1]) or \
               (not P[p - 1] and not P[p] and not P[p + 1] and N[p] and N[p + 1]):
                C[p] = C[p + 1] = 1
        color = C[p]
        if P[p] != color and N[p] != color:
            inside = lambda x: P[x] != color and N[x] != color
            if C[p - 1] == color and not inside(p - 1) and (C[p + 1] != color or C[p + 2] != color):
                C[p] = 1 - color
            elif C[p + 1] == color and not inside(p + 1) and (C[p - 1] != color or C[p - 2] != color):
                C[p] = 1 - color


def can_rebuild(above, row, below):
    """Whether the row holds no gap of four 0-bits under or over four 1-bits, at the columns looked at."""
    if row.width < 20:
        return False
    for p in range(19, row.width - 19, 4):
        span = range(p - 1, p + 3)
        if not any(row[x] for x in span) and (all(above[x] for x in span) or all(below[x] for x in span)):
            return False
    return True


class Encoder:
    def __init__(self, width, mode):
        self.out, self.width, self.mode = Writer(), width, mode
        self.first = None  # the first event of the next pair, with what follows it
        self.flags = []    # pair flags that wait behind it
        self.v0_count = 0  # held back in mode 0
        self.row_open = False  # the last row ended with no event of its own

    def fields(self, event, extra):
        if event == LONG_RUN:
            self.out.small(self.out.models.counts, extra, 6)
        elif event == HORIZONTAL:
            color, first_run, second_run = extra
            self.out.run(color, first_run)
            self.out.run(1 - color, second_run)

    def emit(self, event, extra=None):
        if self.first is None:
            self.first = (event, extra)
            return
        self.out.pair(self.first[0], event)
        self.fields(*self.first)
        self.first = None
        for flag in self.flags:
            self.out.raw(flag, 1)
        self.flags = []
        self.fields(event, extra)

    def flag(self, flag):
        self.flags.append(flag)
        if self.first is None and not self.row_open:
            self.emit_flags()

    def emit_flags(self):
        for flag in self.flags:
            self.out.raw(flag, 1)
        self.flags = []

    def flush_v0(self):
        count, self.v0_count = self.v0_count, 0
        if count >= 23:
            self.emit(LONG_RUN, count)
        else:
            for _ in range(count):
                self.emit(V0)

    def needs_v0_first(self, event):
        """Whether an open row needs a V0 of its own before this event to end it."""
        if self.mode == 2 and self.flags and self.first is None:
            return True
        ends_row = event < V0 or event == PASS or (self.mode and V0 < event < HORIZONTAL)
        return not ends_row

    def event(self, event, extra=None):
        was_open, self.row_open = self.row_open, False
        if self.mode == 0 and event == V0 and self.v0_count < 63:
            self.v0_count += 2 if was_open else 1
            return
        self.flush_v0()
        if was_open and self.needs_v0_first(event):
            self.emit(V0)
        self.emit(event, extra)

    def row(self, above, row, below):
        W, lossy = self.width, self.mode != 0
        a0, at_start = 0, True
        a1, b1 = row.change_to(0, 0, True), above.change_to(0, 0, True)

        def drop_pixel_at_a1():
            nonlocal a1
            end = row.next_change(a1 + 1)
            if at_start and end >= W - 4:
                return False
            row[a1] ^= 1
            a1 = end
            return True

        def drop_short_tail():
            nonlocal a1
            if lossy and b1 == W and 1 <= W - a1 <= 4:
                color = row[a1 - 1]
                for x in range(a1, W):
                    row[x] = color
                a1 = W

        def is_vertical():
            # Short of the end, the lossy modes keep the vertical events for ending rows.
            short_tail = lossy and b1 == W and a1 < b1 and b1 - a1 <= 4
            return abs(b1 - a1) <= 4 and not short_tail

        while at_start or a1 < W or b1 < W:
            if lossy and is_vertical():
                while True:
                    distance = abs(a1 - b1)
                    if distance <= 1 or distance > 4:
                        break
                    if row[a1] == row[a1 + 1]:
                        if distance == 4:
                            if a1 > b1:
                                a1 -= 1
                                row[a1] ^= 1
                            else:
                                row[a1] ^= 1
                                a1 += 1
                        break
                    if not drop_pixel_at_a1():
                        break
            if is_vertical():
                self.event(V0 + b1 - a1)
                a0 = a1
            else:
                b2 = above.next_change(b1)
                passes = b2 < a1
                if passes and not lossy:
                    change = b2
                    for _ in range(3):
                        change = above.next_change(change)
                    passes = change >= a1
                if passes:
                    self.event(PASS)
                    a0 = b2
                else:
                    a2 = row.next_change(a1)
                    if lossy and a2 == a1 + 1 and (row[a1] or below[a1]) and drop_pixel_at_a1():
                        drop_short_tail()
                        continue
                    if lossy and row[a2] != row[a2 + 1] and (row[a2] or below[a2]):
                        row[a2] ^= 1
                        a2 = row.next_change(a2)
                    color = 1 if at_start else row[a0]
                    self.event(HORIZONTAL, (color, a1 - a0, 0 if a2 == W else a2 - a1))
                    a0 = a2
            if a0 == W:
                return
            at_start = False
            a1 = row.next_change(a0)
            b1 = above.change_to(a0, 1 - row[a0])
            drop_short_tail()
        self.row_open = True

    def finish(self):
        self.flush_v0()
        if self.row_open:
            self.emit(V0)
        if self.first is not None:
            self.emit(V0)
        self.out.raw(0x44, 8)
        return self.out.whole_bytes()


def encode(rows, mode):
    """The stream after the file's header."""
    width, height = len(rows[0]), len(rows)
    stores = [RowStore(row) for row in rows] + [RowStore([1] * width)]
    encoder, above = Encoder(width, mode), RowStore([1] * width)

    def code(y):
        if mode and y + 1 < height:
            clean(above, stores[y], stores[y + 1])
        encoder.row(above, stores[y], stores[y + 1])
        return stores[y]

    y = 0
    while y < height:
        pair = mode >= 2 and y + 1 < height
        if pair:
            left_out = can_rebuild(above, stores[y], stores[y + 1])
            encoder.flag(int(left_out))
            if left_out:
                above = code(y + 1)
                y += 2
                continue
        for _ in range(2 if pair else 1):
            above = code(y)
            y += 1
    return encoder.finish()


# ---- Reading ----

class Damaged(Exception):
    pass


class Reader:
    def __init__(self, data, older_variant):
        self.data, self.position, self.models = data, 0, Models(older_variant)

    def bit(self):
        if self.position >= 8 * len(self.data):
            raise Damaged('the stream ends early')
        bit = self.data[self.position // 8] >> (7 - self.position % 8) & 1
        self.position += 1
        return bit

    def raw(self, count):
        value = 0
        for _ in range(count):
            value = value << 1 | self.bit()
        return value

    def symbol(self, tree):
        node = 0
        while not tree.is_leaf[node]:
            node = tree.child[node] + self.bit()
        return tree.child[node]

    def small(self, tree, raw_bits):
        value = self.symbol(tree)
        if value == tree.escape:
            value = self.raw(raw_bits)
            if value in tree.leaf_of:
                raise Damaged('a known value announced as new')
            tree.add(value)
        tree.update(value)
        return value

    def pair(self):
        models = self.models
        if models.last_event in models.after_widest:
            first_tree, second_tree = models.after_widest[models.last_event]
            first, second = self.small(first_tree, 4), self.small(second_tree, 4)
        else:
            tree = models.pairs[models.last_event]
            value = self.symbol(tree)
            if value == tree.escape:
                value = self.small(models.halves, 4) * 16
                value += self.small(models.halves, 4)
                if value >= PAIR_VALUES or value in tree.leaf_of:
                    raise Damaged('no such pair')
                tree.add(value)
            tree.update(value)
            first, second = value >> 4, value & 15
        models.last_event = second
        return first, second

    def run(self, color):
        low, middle, top = self.models.runs[color]
        a = self.small(low, 6)
        if a < 32:
            return a
        b = self.small(middle, 5)
        if b < 16:
            return a + (b - 1) * 32
        return a + (self.small(top, self.models.top_bits) * 16 + b - 17) * 32


def smooth(zeros, ones, x, out):
    if zeros[x - 1] or zeros[x + 1]:
        return
    if out[x]:
        if ones[x - 1] and ones[x + 1]:
            if (not ones[x - 2] and not zeros[x + 2]) or (not ones[x + 2] and not zeros[x - 2]):
                out[x] = 0
        else:
            out[x] = 0
    if out[x - 1] and not ones[x - 3]:
        out[x - 1] = 0
    if not ones[x + 3]:
        out[x + 1] = 0


def rebuild(above, below):
    width = len(above)
    out = [1] * width
    for x in list(range(min(3, width))) + list(range(max(3, width - 3), width)):
        if not above[x] and not below[x]:
            out[x] = 0
    for x in range(3, width - 3):
        if above[x] == below[x]:
            out[x] = above[x]
        else:
            smooth(above if not above[x] else below, below if not above[x] else above, x, out)
    return out


def decode(data, width, height, mode, older_variant=False):
    stream = Reader(data, older_variant)
    pending = {'v0': 0, 'carried': None, 'second': None}

    def next_event():
        if pending['v0']:
            pending['v0'] -= 1
            return V0
        if pending['carried'] is not None:
            event, pending['carried'] = pending['carried'], None
            return event
        if pending['second'] is not None:
            event, pending['second'] = pending['second'], None
        else:
            event, pending['second'] = stream.pair()
        if event > LONG_RUN:
            raise Damaged('no such event')
        if event == LONG_RUN:
            pending['v0'] = stream.small(stream.models.counts, 6) - 1
            return V0
        return event

    def decode_row(above_pixels):
        above = RowStore(above_pixels)
        row, a0, color, at_start = [0] * width, 0, 1, True

        def run_to(end):
            nonlocal a0
            end = max(a0, min(end, width))
            row[a0:end] = [color] * (end - a0)
            a0 = end

        while a0 < width:
            b1 = above.change_to(a0, 1 - color, at_start)
            at_start = False
            event = next_event()
            ends_row = event < V0 or event == PASS or (mode and V0 < event < HORIZONTAL)
            if b1 == width and ends_row:
                run_to(width)
                pending['carried'] = event
            elif event == PASS:
                run_to(above.next_change(b1))
            elif event == HORIZONTAL:
                run_to(a0 + stream.run(color))
                color = 1 - color
                length = stream.run(color)
                run_to(width if length == 0 else a0 + length)
                color = 1 - color
            else:
                run_to(b1 + V0 - event)
                color = 1 - color
        return row

    rows, above, y = [], [1] * width, 0
    while y < height:
        if mode >= 2 and y + 1 < height and stream.bit():
            below = decode_row(above)
            rows += [rebuild(above, below), below]
            above, y = below, y + 2
            continue
        for _ in range(2 if mode >= 2 and y + 1 < height else 1):
            above = decode_row(above)
            rows.append(above)
            y += 1
    return rows
