// A QR code encoder (Model 2, byte mode only): enough for invite links and the
// phone pairing address, with no library in the page.

/** Error-correction level by its two-bit format value. */
export const LEVEL = { M: 0, L: 1, H: 2, Q: 3 } as const;
export type Level = (typeof LEVEL)[keyof typeof LEVEL];

// Per version 1-40, in the order L, M, Q, H.
const ECC_PER_BLOCK = [
  [7, 10, 15, 20, 26, 18, 20, 24, 30, 18, 20, 24, 26, 30, 22, 24, 28, 30, 28, 28, 28, 28, 30, 30, 26, 28, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30],
  [10, 16, 26, 18, 24, 16, 18, 22, 22, 26, 30, 22, 22, 24, 24, 28, 28, 26, 26, 26, 26, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28],
  [13, 22, 18, 26, 18, 24, 18, 22, 20, 24, 28, 26, 24, 20, 30, 24, 28, 28, 26, 30, 28, 30, 30, 30, 30, 28, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30],
  [17, 28, 22, 16, 22, 28, 26, 26, 24, 28, 24, 28, 22, 24, 24, 30, 28, 28, 26, 28, 30, 24, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30],
] as const;
const BLOCKS = [
  [1, 1, 1, 1, 1, 2, 2, 2, 2, 4, 4, 4, 4, 4, 6, 6, 6, 6, 7, 8, 8, 9, 9, 10, 12, 12, 12, 13, 14, 15, 16, 17, 18, 19, 19, 20, 21, 22, 24, 25],
  [1, 1, 1, 2, 2, 4, 4, 4, 5, 5, 5, 8, 9, 9, 10, 10, 11, 13, 14, 16, 17, 17, 18, 20, 21, 23, 25, 26, 28, 29, 31, 33, 35, 37, 38, 40, 43, 45, 47, 49],
  [1, 1, 2, 2, 4, 4, 6, 6, 8, 8, 8, 10, 12, 16, 12, 17, 16, 18, 21, 20, 23, 23, 25, 27, 29, 34, 34, 35, 38, 40, 43, 45, 48, 51, 53, 56, 59, 62, 65, 68],
  [1, 1, 2, 4, 4, 4, 5, 6, 8, 8, 11, 11, 16, 16, 18, 16, 19, 21, 25, 25, 25, 34, 30, 32, 35, 37, 40, 42, 45, 48, 51, 54, 57, 60, 63, 66, 70, 74, 77, 81],
] as const;
/** Row of the tables above for a format value. */
const TABLE_ROW: Readonly<Record<Level, number>> = { 1: 0, 0: 1, 3: 2, 2: 3 };

export const size_of = (version: number) => 17 + 4 * version;

/** Codewords of a version: its modules left after every function pattern, in bytes. */
export function total_codewords(version: number): number {
  let modules = (16 * version + 128) * version + 64;
  if (version >= 2) {
    const align = Math.floor(version / 7) + 2;
    modules -= (25 * align - 10) * align - 55;
    if (version >= 7) modules -= 36;
  }
  return Math.floor(modules / 8);
}

const ecc_total = (version: number, level: Level) =>
  ECC_PER_BLOCK[TABLE_ROW[level]]![version - 1]! * BLOCKS[TABLE_ROW[level]]![version - 1]!;
export const data_codewords = (version: number, level: Level) => total_codewords(version) - ecc_total(version, level);
/** Bytes of input a version holds: its data codewords less mode, count and terminator. */
export const byte_capacity = (version: number, level: Level) => data_codewords(version, level) - (version <= 9 ? 2 : 3);

export function pick_version(bytes: number, level: Level): number {
  for (let v = 1; v <= 40; v += 1) if (byte_capacity(v, level) >= bytes) return v;
  throw new Error('Bytes exceed max length');
}

// ---- Reed-Solomon over GF(256), polynomial 0x11D

const EXP = new Uint8Array(512);
const LOG = new Uint8Array(256);
{
  let x = 1;
  for (let i = 0; i < 255; i += 1) {
    EXP[i] = x;
    LOG[x] = i;
    x <<= 1;
    if (x & 0x100) x ^= 0x11d;
  }
  for (let i = 255; i < 512; i += 1) EXP[i] = EXP[i - 255]!;
}
const gf_mul = (a: number, b: number) => (a === 0 || b === 0 ? 0 : EXP[LOG[a]! + LOG[b]!]!);

/** The generator of degree n, highest term first and dropped: coefficients of x^(n-1) … x^0. */
function generator(degree: number): number[] {
  const g = new Array<number>(degree).fill(0);
  g[degree - 1] = 1;
  let root = 1;
  for (let i = 0; i < degree; i += 1) {
    for (let j = 0; j < degree; j += 1) {
      g[j] = gf_mul(g[j]!, root);
      if (j + 1 < degree) g[j]! ^= g[j + 1]!;
    }
    root = gf_mul(root, 2);
  }
  return g;
}

export function rs_remainder(data: readonly number[], degree: number): number[] {
  const g = generator(degree);
  const rem = new Array<number>(degree).fill(0);
  for (const b of data) {
    const factor = b ^ rem.shift()!;
    rem.push(0);
    for (let i = 0; i < degree; i += 1) rem[i]! ^= gf_mul(g[i]!, factor);
  }
  return rem;
}

// ---- Codewords

function data_bytes(input: Uint8Array, version: number, level: Level): number[] {
  const bits: number[] = [];
  const put = (value: number, length: number) => {
    for (let i = length - 1; i >= 0; i -= 1) bits.push((value >>> i) & 1);
  };
  put(0b0100, 4);
  put(input.length, version <= 9 ? 8 : 16);
  for (const b of input) put(b, 8);
  put(0, 4);
  const out: number[] = [];
  for (let i = 0; i < bits.length; i += 8) out.push(bits.slice(i, i + 8).reduce((n, b) => (n << 1) | b, 0));
  const capacity = data_codewords(version, level);
  for (let pad = 0xec; out.length < capacity; pad ^= 0xec ^ 0x11) out.push(pad);
  return out;
}

function with_error_correction(data: readonly number[], version: number, level: Level): number[] {
  const blocks = BLOCKS[TABLE_ROW[level]]![version - 1]!;
  const ecc = ECC_PER_BLOCK[TABLE_ROW[level]]![version - 1]!;
  const total = total_codewords(version);
  const short = blocks - (total % blocks);
  const shortData = Math.floor(total / blocks) - ecc;
  const dataBlocks: number[][] = [];
  const eccBlocks: number[][] = [];
  for (let i = 0, at = 0; i < blocks; i += 1) {
    const length = shortData + (i < short ? 0 : 1);
    const block = data.slice(at, at + length);
    at += length;
    dataBlocks.push(block);
    eccBlocks.push(rs_remainder(block, ecc));
  }
  const out: number[] = [];
  for (let i = 0; i <= shortData; i += 1) for (const b of dataBlocks) if (i < b.length) out.push(b[i]!);
  for (let i = 0; i < ecc; i += 1) for (const b of eccBlocks) out.push(b[i]!);
  return out;
}

// ---- The matrix

type Grid = Uint8Array[];

function alignment_positions(version: number): number[] {
  if (version === 1) return [];
  const count = Math.floor(version / 7) + 2;
  const size = size_of(version);
  const step = version === 32 ? 26 : Math.ceil((version * 4 + 4) / (count * 2 - 2)) * 2;
  const out = [6];
  for (let pos = size - 7; out.length < count; pos -= step) out.splice(1, 0, pos);
  return out;
}

/** The value followed by its BCH remainder of the given degree. */
function bch(value: number, poly: number, degree: number): number {
  let rem = value;
  for (let i = 0; i < degree; i += 1) rem = (rem << 1) ^ ((rem >>> (degree - 1)) * poly);
  return (value << degree) | rem;
}

export const format_bits = (level: Level, mask: number) => bch((level << 3) | mask, 0x537, 10) ^ 0x5412;
export const version_bits = (version: number) => bch(version, 0x1f25, 12);

class Symbol {
  readonly size: number;
  readonly dark: Grid;
  readonly reserved: Grid;

  constructor(readonly version: number) {
    this.size = size_of(version);
    this.dark = Array.from({ length: this.size }, () => new Uint8Array(this.size));
    this.reserved = Array.from({ length: this.size }, () => new Uint8Array(this.size));
    this.draw_function_patterns();
  }

  set(row: number, col: number, dark: boolean) {
    this.dark[row]![col] = dark ? 1 : 0;
    this.reserved[row]![col] = 1;
  }

  private draw_function_patterns() {
    const { size } = this;
    for (let i = 0; i < size; i += 1) {
      this.set(6, i, i % 2 === 0);
      this.set(i, 6, i % 2 === 0);
    }
    for (const [r, c] of [[3, 3], [3, size - 4], [size - 4, 3]] as const) {
      for (let dr = -4; dr <= 4; dr += 1) {
        for (let dc = -4; dc <= 4; dc += 1) {
          const row = r + dr;
          const col = c + dc;
          if (row < 0 || row >= size || col < 0 || col >= size) continue;
          const d = Math.max(Math.abs(dr), Math.abs(dc));
          this.set(row, col, d !== 2 && d !== 4);
        }
      }
    }
    const align = alignment_positions(this.version);
    const last = align.length - 1;
    align.forEach((r, i) =>
      align.forEach((c, j) => {
        if ((i === 0 && j === 0) || (i === 0 && j === last) || (i === last && j === 0)) return;
        for (let dr = -2; dr <= 2; dr += 1) for (let dc = -2; dc <= 2; dc += 1) this.set(r + dr, c + dc, Math.max(Math.abs(dr), Math.abs(dc)) !== 1);
      }),
    );
    this.draw_format(0, 0);
    if (this.version >= 7) {
      const bits = version_bits(this.version);
      for (let i = 0; i < 18; i += 1) {
        const dark = ((bits >>> i) & 1) === 1;
        const a = size - 11 + (i % 3);
        const b = Math.floor(i / 3);
        this.set(b, a, dark);
        this.set(a, b, dark);
      }
    }
  }

  draw_format(level: Level, mask: number) {
    const bits = format_bits(level, mask);
    const bit = (i: number) => ((bits >>> i) & 1) === 1;
    const { size } = this;
    for (let i = 0; i <= 5; i += 1) this.set(i, 8, bit(i));
    this.set(7, 8, bit(6));
    this.set(8, 8, bit(7));
    this.set(8, 7, bit(8));
    for (let i = 9; i < 15; i += 1) this.set(8, 14 - i, bit(i));
    for (let i = 0; i < 8; i += 1) this.set(8, size - 1 - i, bit(i));
    for (let i = 8; i < 15; i += 1) this.set(size - 15 + i, 8, bit(i));
    this.set(size - 8, 8, true);
  }

  place(codewords: readonly number[]) {
    const { size } = this;
    let i = 0;
    const bits = codewords.length * 8;
    for (let right = size - 1; right >= 1; right -= 2) {
      if (right === 6) right = 5;
      const upward = ((right + 1) & 2) === 0;
      for (let v = 0; v < size; v += 1) {
        const row = upward ? size - 1 - v : v;
        for (let j = 0; j < 2; j += 1) {
          const col = right - j;
          if (this.reserved[row]![col] || i >= bits) continue;
          this.dark[row]![col] = (codewords[i >>> 3]! >>> (7 - (i & 7))) & 1;
          i += 1;
        }
      }
    }
  }

  apply_mask(mask: number) {
    const test = MASKS[mask]!;
    for (let r = 0; r < this.size; r += 1) {
      for (let c = 0; c < this.size; c += 1) if (!this.reserved[r]![c] && test(r, c)) this.dark[r]![c]! ^= 1;
    }
  }
}

const MASKS: readonly ((r: number, c: number) => boolean)[] = [
  (r, c) => (r + c) % 2 === 0,
  (r) => r % 2 === 0,
  (_r, c) => c % 3 === 0,
  (r, c) => (r + c) % 3 === 0,
  (r, c) => (Math.floor(r / 2) + Math.floor(c / 3)) % 2 === 0,
  (r, c) => ((r * c) % 2) + ((r * c) % 3) === 0,
  (r, c) => (((r * c) % 2) + ((r * c) % 3)) % 2 === 0,
  (r, c) => (((r + c) % 2) + ((r * c) % 3)) % 2 === 0,
];

const FINDER_LIKE = [1, 0, 1, 1, 1, 0, 1, 0, 0, 0, 0];
const FINDER_LIKE_REVERSED = [...FINDER_LIKE].reverse();

function line_penalty(line: ArrayLike<number>): number {
  let score = 0;
  let run = 1;
  for (let i = 1; i <= line.length; i += 1) {
    if (i < line.length && line[i] === line[i - 1]) run += 1;
    else {
      if (run >= 5) score += 3 + (run - 5);
      run = 1;
    }
  }
  for (let i = 0; i + 11 <= line.length; i += 1) {
    let a = true;
    let b = true;
    for (let k = 0; k < 11 && (a || b); k += 1) {
      if (line[i + k] !== FINDER_LIKE[k]) a = false;
      if (line[i + k] !== FINDER_LIKE_REVERSED[k]) b = false;
    }
    if (a) score += 40;
    if (b) score += 40;
  }
  return score;
}

export function penalty(dark: Grid): number {
  const size = dark.length;
  let score = 0;
  let darkCount = 0;
  const column = new Uint8Array(size);
  for (let r = 0; r < size; r += 1) score += line_penalty(dark[r]!);
  for (let c = 0; c < size; c += 1) {
    for (let r = 0; r < size; r += 1) column[r] = dark[r]![c]!;
    score += line_penalty(column);
  }
  for (let r = 0; r < size; r += 1) {
    for (let c = 0; c < size; c += 1) {
      const v = dark[r]![c]!;
      darkCount += v;
      if (r + 1 < size && c + 1 < size && v === dark[r]![c + 1] && v === dark[r + 1]![c] && v === dark[r + 1]![c + 1]) score += 3;
    }
  }
  const total = size * size;
  score += Math.floor(Math.abs(darkCount * 20 - total * 10) / total) * 10;
  return score;
}

/** The mask of the lowest score; the lower mask number on a tie. */
export function choose_mask(score: (mask: number) => number): number {
  let best = 0;
  let bestScore = Infinity;
  for (let mask = 0; mask < 8; mask += 1) {
    const s = score(mask);
    if (s < bestScore) {
      best = mask;
      bestScore = s;
    }
  }
  return best;
}

export interface QrMatrix {
  version: number;
  mask: number;
  size: number;
  /** Rows of modules, dark = 1. */
  modules: Uint8Array[];
}

export function encode_qr(input: string | Uint8Array, level: Level = LEVEL.L): QrMatrix {
  const bytes = typeof input === 'string' ? new TextEncoder().encode(input) : input;
  const version = pick_version(bytes.length, level);
  const codewords = with_error_correction(data_bytes(bytes, version, level), version, level);
  const symbol = new Symbol(version);
  symbol.place(codewords);
  const best = choose_mask((mask) => {
    symbol.apply_mask(mask);
    symbol.draw_format(level, mask);
    const score = penalty(symbol.dark);
    symbol.apply_mask(mask);
    return score;
  });
  symbol.apply_mask(best);
  symbol.draw_format(level, best);
  return { version, mask: best, size: symbol.size, modules: symbol.dark };
}
