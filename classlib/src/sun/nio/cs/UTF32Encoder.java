package sun.nio.cs;

import java.nio.ByteBuffer;
import java.nio.CharBuffer;
import java.nio.charset.Charset;
import java.nio.charset.CharsetEncoder;
import java.nio.charset.CoderResult;

/**
 * The encoder of the UTF-32 family: four bytes a code point in one order, a byte-order mark
 * first when the charset writes one (once there is something to encode). Unpaired surrogates
 * are malformed.
 */
final class UTF32Encoder extends CharsetEncoder {
  private final boolean big;
  private final boolean writesMark;
  private boolean needsMark;
  private final CoderResult[] why = new CoderResult[1];

  UTF32Encoder(Charset cs, boolean big, boolean writesMark) {
    super(cs, 4.0f, writesMark ? 8.0f : 4.0f, big ? new byte[] {0, 0, (byte) 0xff, (byte) 0xfd}
        : new byte[] {(byte) 0xfd, (byte) 0xff, 0, 0});
    this.big = big;
    this.writesMark = writesMark;
    this.needsMark = writesMark;
  }

  private void put(int cp, ByteBuffer dst) {
    if (big) {
      dst.put((byte) (cp >> 24));
      dst.put((byte) (cp >> 16));
      dst.put((byte) (cp >> 8));
      dst.put((byte) cp);
    } else {
      dst.put((byte) cp);
      dst.put((byte) (cp >> 8));
      dst.put((byte) (cp >> 16));
      dst.put((byte) (cp >> 24));
    }
  }

  @Override
  public boolean canEncode(char c) {
    return !Character.isSurrogate(c);
  }

  @Override
  protected CoderResult encodeLoop(CharBuffer src, ByteBuffer dst) {
    int mark = src.position();
    int lim = src.limit();
    if (needsMark && mark < lim) {
      if (dst.remaining() < 4) {
        return CoderResult.OVERFLOW;
      }
      put(0xfeff, dst);
      needsMark = false;
    }
    try {
      while (mark < lim) {
        char c = src.get(mark);
        int cp = c;
        int n = 1;
        if (Character.isSurrogate(c)) {
          cp = Surrogates.pair(src, mark, lim, why);
          if (cp < 0) {
            return why[0];
          }
          n = 2;
        }
        if (dst.remaining() < 4) {
          return CoderResult.OVERFLOW;
        }
        put(cp, dst);
        mark += n;
      }
      return CoderResult.UNDERFLOW;
    } finally {
      src.position(mark);
    }
  }

  @Override
  protected void implReset() {
    needsMark = writesMark;
  }
}
