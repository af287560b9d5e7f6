package sun.nio.cs;

import java.nio.ByteBuffer;
import java.nio.CharBuffer;
import java.nio.charset.Charset;
import java.nio.charset.CharsetDecoder;
import java.nio.charset.CoderResult;

/**
 * The decoder of the UTF-16 family: two bytes a char in a fixed order, or, when the order is
 * to be detected, in the order a leading byte-order mark gives (the mark is consumed), else in
 * the default order. A high surrogate not followed by a low one is malformed with its
 * follower (4 bytes); a lone low surrogate is malformed alone (2 bytes).
 */
final class UnicodeDecoder extends CharsetDecoder {
  static final int NONE = 0;
  static final int BIG = 1;
  static final int LITTLE = 2;

  private final int fixedOrder;
  private final int defaultOrder;
  private int order;

  UnicodeDecoder(Charset cs, int fixedOrder, int defaultOrder) {
    super(cs, 0.5f, 1.0f);
    this.fixedOrder = fixedOrder;
    this.defaultOrder = defaultOrder;
    this.order = fixedOrder;
  }

  private char unit(ByteBuffer src, int i) {
    int b1 = src.get(i) & 0xff;
    int b2 = src.get(i + 1) & 0xff;
    return order == BIG ? (char) ((b1 << 8) | b2) : (char) ((b2 << 8) | b1);
  }

  @Override
  protected CoderResult decodeLoop(ByteBuffer src, CharBuffer dst) {
    int mark = src.position();
    int lim = src.limit();
    try {
      while (lim - mark >= 2) {
        if (order == NONE) {
          int b1 = src.get(mark) & 0xff;
          int b2 = src.get(mark + 1) & 0xff;
          if (b1 == 0xfe && b2 == 0xff) {
            order = BIG;
            mark += 2;
            continue;
          }
          if (b1 == 0xff && b2 == 0xfe) {
            order = LITTLE;
            mark += 2;
            continue;
          }
          order = defaultOrder;
        }
        char c = unit(src, mark);
        if (Character.isHighSurrogate(c)) {
          if (lim - mark < 4) {
            return CoderResult.UNDERFLOW;
          }
          char d = unit(src, mark + 2);
          if (!Character.isLowSurrogate(d)) {
            return CoderResult.malformedForLength(4);
          }
          if (dst.remaining() < 2) {
            return CoderResult.OVERFLOW;
          }
          dst.put(c);
          dst.put(d);
          mark += 4;
          continue;
        }
        if (Character.isLowSurrogate(c)) {
          return CoderResult.malformedForLength(2);
        }
        if (!dst.hasRemaining()) {
          return CoderResult.OVERFLOW;
        }
        dst.put(c);
        mark += 2;
      }
      return CoderResult.UNDERFLOW;
    } finally {
      src.position(mark);
    }
  }

  @Override
  protected void implReset() {
    order = fixedOrder;
  }
}
