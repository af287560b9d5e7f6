package com.corvantis.vex.digest;

/**
 * The MD5 message digest of RFC 1321: 64-byte blocks, four rounds of sixteen steps over four
 * 32-bit words, the length in bits appended little-endian after a 0x80 byte and zero padding.
 */
public final class Md5 {
  private Md5() {}

  // Per-step left rotations, four per round.
  private static final int[] SHIFTS = {7, 12, 17, 22, 5, 9, 14, 20, 4, 11, 16, 23, 6, 10, 15, 21};

  /** The step constants: the integer part of 2^32 times |sin(i + 1)|, i radians. */
  private static int[] constants() {
    int[] k = new int[64];
    for (int i = 0; i < 64; i++) {
      k[i] = (int) (long) Math.floor(Math.abs(Math.sin(i + 1)) * 4294967296.0);
    }
    return k;
  }

  /** The 16-byte digest of the bytes. */
  public static byte[] digest(byte[] data) {
    int[] k = constants();
    long bitLength = (long) data.length * 8;
    int padded = ((data.length + 8) / 64 + 1) * 64;
    byte[] msg = new byte[padded];
    System.arraycopy(data, 0, msg, 0, data.length);
    msg[data.length] = (byte) 0x80;
    for (int i = 0; i < 8; i++) {
      msg[padded - 8 + i] = (byte) (bitLength >>> (8 * i));
    }
    int a0 = 0x67452301;
    int b0 = 0xefcdab89;
    int c0 = 0x98badcfe;
    int d0 = 0x10325476;
    int[] w = new int[16];
    for (int block = 0; block < padded; block += 64) {
      for (int i = 0; i < 16; i++) {
        int at = block + 4 * i;
        w[i] = (msg[at] & 0xff) | (msg[at + 1] & 0xff) << 8 | (msg[at + 2] & 0xff) << 16
            | (msg[at + 3] & 0xff) << 24;
      }
      int a = a0;
      int b = b0;
      int c = c0;
      int d = d0;
      for (int i = 0; i < 64; i++) {
        int f;
        int g;
        int round = i >>> 4;
        if (round == 0) {
          f = (b & c) | (~b & d);
          g = i;
        } else if (round == 1) {
          f = (d & b) | (~d & c);
          g = (5 * i + 1) & 15;
        } else if (round == 2) {
          f = b ^ c ^ d;
          g = (3 * i + 5) & 15;
        } else {
          f = c ^ (b | ~d);
          g = (7 * i) & 15;
        }
        int rotated = Integer.rotateLeft(a + f + k[i] + w[g], SHIFTS[round * 4 + (i & 3)]);
        a = d;
        d = c;
        c = b;
        b = b + rotated;
      }
      a0 += a;
      b0 += b;
      c0 += c;
      d0 += d;
    }
    byte[] out = new byte[16];
    int[] words = {a0, b0, c0, d0};
    for (int i = 0; i < 16; i++) {
      out[i] = (byte) (words[i >>> 2] >>> (8 * (i & 3)));
    }
    return out;
  }
}
