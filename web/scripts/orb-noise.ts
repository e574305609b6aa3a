// The orb's noise picture, made at build time from a fixed seed: 256 × 256 grey-scale value
// noise of four octaves that tiles in both directions, written as an 8-bit PNG.
import { deflateSync } from "node:zlib";
import { seededRandom } from "../session/assistant/orb-math.ts";

export const ORB_NOISE_SIZE = 256;
export const ORB_NOISE_SEED = 0x5eed0fb;
export const ORB_NOISE_PATH = "/assets/orb-noise.png";

/** Grey values, row by row. */
export function orbNoisePixels(seed = ORB_NOISE_SEED, size = ORB_NOISE_SIZE): Uint8Array {
  const random = seededRandom(seed);
  const octaves = [8, 16, 32, 64].map((cells) => ({ cells, lattice: Float64Array.from({ length: cells * cells }, () => random()) }));
  const smooth = (f: number) => f * f * (3 - 2 * f);
  const pixels = new Uint8Array(size * size);
  for (let y = 0; y < size; y += 1) {
    for (let x = 0; x < size; x += 1) {
      let value = 0;
      let weight = 0;
      let amplitude = 1;
      for (const { cells, lattice } of octaves) {
        const fx = (x / size) * cells;
        const fy = (y / size) * cells;
        const x0 = Math.floor(fx);
        const y0 = Math.floor(fy);
        // Lattice indices wrap, so the picture repeats seamlessly.
        const at = (i: number, j: number) => lattice[((j % cells) * cells + (i % cells)) | 0]!;
        const sx = smooth(fx - x0);
        const sy = smooth(fy - y0);
        const top = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
        const bottom = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
        value += (top + (bottom - top) * sy) * amplitude;
        weight += amplitude;
        amplitude *= 0.5;
      }
      pixels[y * size + x] = Math.round((value / weight) * 255);
    }
  }
  return pixels;
}

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k += 1) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(bytes: Uint8Array): number {
  let crc = 0xffffffff;
  for (const byte of bytes) crc = CRC_TABLE[(crc ^ byte) & 0xff]! ^ (crc >>> 8);
  return (crc ^ 0xffffffff) >>> 0;
}

function chunk(type: string, data: Uint8Array): Buffer {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, "ascii");
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])), 0);
  return Buffer.concat([head, data, crc]);
}

/** The noise as a grey-scale PNG file. */
export function orbNoisePng(seed = ORB_NOISE_SEED, size = ORB_NOISE_SIZE): Buffer {
  const pixels = orbNoisePixels(seed, size);
  const rows = Buffer.alloc((size + 1) * size);
  for (let y = 0; y < size; y += 1) rows.set(pixels.subarray(y * size, (y + 1) * size), y * (size + 1) + 1);
  const header = Buffer.alloc(13);
  header.writeUInt32BE(size, 0);
  header.writeUInt32BE(size, 4);
  header[8] = 8; // bit depth
  header[9] = 0; // grey-scale
  const signature = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
  return Buffer.concat([signature, chunk("IHDR", header), chunk("IDAT", deflateSync(rows)), chunk("IEND", new Uint8Array())]);
}
