package sun.nio.cs;

import java.nio.ByteBuffer;
import java.nio.CharBuffer;
import java.nio.charset.Charset;
import java.nio.charset.CharsetEncoder;
import java.nio.charset.CoderResult;

/**
 * The encoder of the UTF-16 family: two bytes a char in one order, a byte-order mark first
 * when the charset writes one (once there is something to encode). Unpaired surrogates are
 * malformed.
 */
final class UnicodeEncoder extends CharsetEncoder {
  private final boolean big;
  private final boolean writesMark;
  private boolean needsMark;
  private final CoderResult[] why = new CoderResult[1];

  UnicodeEncoder(Charset cs, boolean big, boolean writesMark) {
    super(cs, 2.0f, writesMark ? 4.0f : 2.0f,
        big ? new byte[] {(byte) 0xff, (byte) 0xfd} : new byte[] {(byte) 0xfd, (byte) 0xff});
    this.big = big;
    this.writesMark = writesMark;
    this.needsMark = writesMark;
  }

  private void put(char c, ByteBuffer dst) {
    if (big) {
      dst.put((byte) (c >> 8));
      dst.put((byte) c);
    } else {
      dst.put((byte) c);
      dst.put((byte) (c >> 8));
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
      if (dst.remaining() < 2) {
        return CoderResult.OVERFLOW;
      }
      put('\ufeff', dst);
      needsMark = false;
    }
    try {
      while (mark < lim) {
        char c = src.get(mark);
        if (Character.isSurrogate(c)) {
          if (Surrogates.pair(src, mark, lim, why) < 0) {
            return why[0];
          }
          if (dst.remaining() < 4) {
            return CoderResult.OVERFLOW;
          }
          put(c, dst);
          put(src.get(mark + 1), dst);
          mark += 2;
          continue;
        }
        if (dst.remaining() < 2) {
          return CoderResult.OVERFLOW;
        }
        put(c, dst);
        mark++;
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
