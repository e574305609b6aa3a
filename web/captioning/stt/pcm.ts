// Microphone blocks to the speech-to-text wire format: 16-bit little-endian PCM, base64-encoded.

/** One float sample as a signed 16-bit value: clamped to [-1, 1], truncated toward zero. */
export function floatToPcm16Sample(sample: number): number {
  const clamped = Number.isNaN(sample) ? 0 : Math.max(-1, Math.min(1, sample));
  return Math.trunc(clamped < 0 ? clamped * 32768 : clamped * 32767);
}

/** The block's samples as little-endian 16-bit PCM bytes (two per sample). */
export function floatBlockToPcmBytes(block: Float32Array): Uint8Array {
  const bytes = new Uint8Array(block.length * 2);
  const view = new DataView(bytes.buffer);
  for (let i = 0; i < block.length; i++) view.setInt16(i * 2, floatToPcm16Sample(block[i]!), true);
  return bytes;
}

const BASE64_CHUNK = 0x8000;

export function bytesToBase64(bytes: Uint8Array): string {
  let binary = "";
  for (let i = 0; i < bytes.length; i += BASE64_CHUNK) binary += String.fromCharCode(...bytes.subarray(i, i + BASE64_CHUNK));
  return btoa(binary);
}

/** The one message the client sends, keys in the order the service expects. */
export function audioChunkMessage(block: Float32Array, sampleRate: number): string {
  return JSON.stringify({ message_type: "input_audio_chunk", audio_base_64: bytesToBase64(floatBlockToPcmBytes(block)), sample_rate: sampleRate });
}
