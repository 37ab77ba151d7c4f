/// <reference types="node" />
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { deflateSync } from 'node:zlib';
import { render, screen } from '@testing-library/react';
import { afterAll, describe, expect, it } from 'vitest';
import { byte_capacity, choose_mask, encode_qr, format_bits, LEVEL, penalty, pick_version, rs_remainder, version_bits, type Level, type QrMatrix } from './qr-encode';
import { QrImage } from './qr-image';

// ---- A PNG of the matrix, read back by an independent decoder (zbarimg).

const CRC = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k += 1) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(bytes: Uint8Array): number {
  let c = 0xffffffff;
  for (const b of bytes) c = CRC[(c ^ b) & 0xff]! ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}
function chunk(type: string, data: Uint8Array): Buffer {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, 'ascii');
  const tail = Buffer.alloc(4);
  tail.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])), 0);
  return Buffer.concat([head, data, tail]);
}
function png_of(qr: QrMatrix, scale = 4): Buffer {
  const n = (qr.size + 8) * scale;
  const raw = Buffer.alloc((n + 1) * n, 255);
  for (let y = 0; y < n; y += 1) {
    raw[y * (n + 1)] = 0;
    const r = Math.floor(y / scale) - 4;
    for (let x = 0; x < n; x += 1) {
      const c = Math.floor(x / scale) - 4;
      if (r >= 0 && c >= 0 && r < qr.size && c < qr.size && qr.modules[r]![c]) raw[y * (n + 1) + 1 + x] = 0;
    }
  }
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(n, 0);
  ihdr.writeUInt32BE(n, 4);
  ihdr[8] = 8; // bit depth
  ihdr[9] = 0; // greyscale
  return Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk('IHDR', ihdr), chunk('IDAT', deflateSync(raw)), chunk('IEND', new Uint8Array())]);
}

const dir = mkdtempSync(join(tmpdir(), 'qr-'));
afterAll(() => rmSync(dir, { recursive: true, force: true }));

function decode(qr: QrMatrix): Buffer {
  const file = join(dir, `${qr.version}-${Math.random().toString(36).slice(2)}.png`);
  writeFileSync(file, png_of(qr));
  return execFileSync('zbarimg', ['--quiet', '--raw', '--oneshot', '-Sbinary', file]);
}

const bytes_of = (n: number, seed = 7) => Uint8Array.from({ length: n }, (_, i) => (i * 31 + seed * 17) % 256);
const ascii_of = (n: number) => 'https://vantrel.invalid/invite/'.repeat(Math.ceil(n / 31)).slice(0, n);

describe('encode_qr read back by zbarimg', () => {
  it.each([
    ['1 byte at L', ascii_of(1), LEVEL.L, 1],
    ['17 bytes at L', ascii_of(17), LEVEL.L, 1],
    ['18 bytes at L', ascii_of(18), LEVEL.L, 2],
    ['200 bytes at M', ascii_of(200), LEVEL.M, 10],
    ['300 bytes at Q (three-byte header)', ascii_of(300), LEVEL.Q, 16],
    ['500 bytes at H', ascii_of(500), LEVEL.H, 24],
    ['2,953 bytes at L', ascii_of(2953), LEVEL.L, 40],
  ] as [string, string, Level, number][])('%s', (_name, text, level, version) => {
    const qr = encode_qr(text, level);
    expect(qr.version).toBe(version);
    expect(qr.size).toBe(17 + 4 * version);
    expect(decode(qr).toString('utf8')).toBe(text);
  });

  it('carries UTF-8 text and an invite link', () => {
    for (const text of ['Grüße, 日本語 and 🎉', 'vantrel://invite?code=abc123&host=192.168.1.20:7777']) {
      expect(decode(encode_qr(text)).toString('utf8')).toBe(text);
    }
  });

  it('carries arbitrary bytes', () => {
    const data = bytes_of(120);
    expect([...decode(encode_qr(data, LEVEL.M))]).toEqual([...data]);
  });
});

describe('encoder rules', () => {
  it('refuses what version 40 cannot hold', () => {
    expect(byte_capacity(40, LEVEL.L)).toBe(2953);
    expect(() => encode_qr(ascii_of(2954))).toThrow('Bytes exceed max length');
    expect(pick_version(17, LEVEL.L)).toBe(1);
    expect(pick_version(18, LEVEL.L)).toBe(2);
  });

  it('writes format and version fields that pass their BCH check', () => {
    const remainder = (value: number, poly: number) => {
      let v = value;
      for (let bit = 31 - Math.clz32(v); bit >= 31 - Math.clz32(poly); bit -= 1) if (v & (1 << bit)) v ^= poly << (bit - (31 - Math.clz32(poly)));
      return v;
    };
    for (let level = 0; level < 4; level += 1) {
      for (let mask = 0; mask < 8; mask += 1) {
        const bits = format_bits(level as Level, mask) ^ 0x5412;
        expect(bits >>> 10).toBe((level << 3) | mask);
        expect(remainder(bits, 0x537)).toBe(0);
      }
    }
    for (let v = 7; v <= 40; v += 1) {
      expect(version_bits(v) >>> 12).toBe(v);
      expect(remainder(version_bits(v), 0x1f25)).toBe(0);
    }
    expect(version_bits(7)).toBe(0x07c94);
  });

  it('computes Reed-Solomon remainders the data can be checked against', () => {
    // "HELLO WORLD" at 1-M, the usual worked example
    const data = [32, 91, 11, 120, 209, 114, 220, 77, 67, 64, 236, 17, 236, 17, 236, 17];
    expect(rs_remainder(data, 10)).toEqual([196, 35, 39, 119, 235, 215, 231, 226, 93, 23]);
  });

  it('picks the lowest penalty, the lower mask on a tie', () => {
    expect(choose_mask((m) => [9, 4, 7, 4, 8, 5, 6, 4][m]!)).toBe(1);
    expect(choose_mask(() => 3)).toBe(0);
  });

  it('scores the standard penalty on a small grid', () => {
    const grid = (rows: string[]) => rows.map((r) => Uint8Array.from([...r].map(Number)));
    // all light 3 × 3: three runs of 3 (none), four 2 × 2 blocks, share 0 % → 10 × 10
    expect(penalty(grid(['000', '000', '000']))).toBe(4 * 3 + 100);
    // a finder-like row at the top of an 11-wide strip
    const finder = grid(['10111010000', '01000101111']);
    expect(penalty(finder)).toBeGreaterThanOrEqual(40);
  });
});

describe('QrImage', () => {
  it('draws whole pixels per module with its label', () => {
    const text = ascii_of(40); // version 3 at L
    expect(encode_qr(text).version).toBe(3);
    render(<QrImage value={text} label="Invite QR code for Sam" />);
    const svg = screen.getByRole('img', { name: 'Invite QR code for Sam' });
    expect(svg.getAttribute('width')).toBe('222');
    expect(svg.getAttribute('viewBox')).toBe('0 0 37 37');
    expect(svg.getAttribute('shape-rendering')).toBe('crispEdges');
  });
});
