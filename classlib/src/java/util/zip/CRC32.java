package java.util.zip;

import java.nio.ByteBuffer;

/** The CRC-32 of the bytes, as zlib computes it. */
public class CRC32 implements Checksum {
  private int value = 0;

  public CRC32() {}

  @Override
  public void update(int b) {
    value = update(value, b);
  }

  @Override
  public void update(byte[] b, int off, int len) {
    if (b == null) {
      throw new NullPointerException();
    }
    if (off < 0 || len < 0 || off > b.length - len) {
      throw new ArrayIndexOutOfBoundsException();
    }
    value = updateBytes(value, b, off, len);
  }

  public void update(byte[] b) {
    value = updateBytes(value, b, 0, b.length);
  }

  /** Every remaining byte of the buffer; its position moves to its limit. */
  public void update(ByteBuffer buffer) {
    int pos = buffer.position();
    int limit = buffer.limit();
    if (pos > limit) {
      return;
    }
    int rem = limit - pos;
    if (rem <= 0) {
      return;
    }
    if (buffer.hasArray()) {
      value = updateBytes(value, buffer.array(), buffer.arrayOffset() + pos, rem);
    } else {
      byte[] chunk = new byte[Math.min(rem, 4096)];
      while (buffer.hasRemaining()) {
        int n = Math.min(chunk.length, buffer.remaining());
        buffer.get(chunk, 0, n);
        value = updateBytes(value, chunk, 0, n);
      }
    }
    buffer.position(limit);
  }

  @Override
  public void reset() {
    value = 0;
  }

  @Override
  public long getValue() {
    return value & 0xffffffffL;
  }

  private static native int update(int value, int b);

  private static native int updateBytes(int value, byte[] b, int off, int len);
}
