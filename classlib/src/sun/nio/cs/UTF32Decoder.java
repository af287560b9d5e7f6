package sun.nio.cs;

import java.nio.ByteBuffer;
import java.nio.CharBuffer;
import java.nio.charset.Charset;
import java.nio.charset.CharsetDecoder;
import java.nio.charset.CoderResult;

/**
 * The decoder of the UTF-32 family: four bytes a code point. A leading byte-order mark of the
 * expected order (either order when none is fixed) is consumed; without one the order is the
 * fixed one, else big-endian. A value above U+10FFFF is malformed (4 bytes).
 */
final class UTF32Decoder extends CharsetDecoder {
  private final int fixedOrder;
  private int order;

  UTF32Decoder(Charset cs, int fixedOrder) {
    super(cs, 0.25f, 1.0f);
    this.fixedOrder = fixedOrder;
  }

  private int unit(ByteBuffer src, int i, int inOrder) {
    int b1 = src.get(i) & 0xff;
    int b2 = src.get(i + 1) & 0xff;
    int b3 = src.get(i + 2) & 0xff;
    int b4 = src.get(i + 3) & 0xff;
    return inOrder == UnicodeDecoder.BIG ? (b1 << 24) | (b2 << 16) | (b3 << 8) | b4
        : (b4 << 24) | (b3 << 16) | (b2 << 8) | b1;
  }

  @Override
  protected CoderResult decodeLoop(ByteBuffer src, CharBuffer dst) {
    int mark = src.position();
    int lim = src.limit();
    try {
      if (order == UnicodeDecoder.NONE) {
        if (lim - mark < 4) {
          return CoderResult.UNDERFLOW;
        }
        int first = unit(src, mark, UnicodeDecoder.BIG);
        if (first == 0xfeff && fixedOrder != UnicodeDecoder.LITTLE) {
          order = UnicodeDecoder.BIG;
          mark += 4;
        } else if (first == 0xfffe0000 && fixedOrder != UnicodeDecoder.BIG) {
          order = UnicodeDecoder.LITTLE;
          mark += 4;
        } else {
          order = fixedOrder == UnicodeDecoder.NONE ? UnicodeDecoder.BIG : fixedOrder;
        }
      }
      while (lim - mark >= 4) {
        int cp = unit(src, mark, order);
        if (cp < 0 || cp > Character.MAX_CODE_POINT) {
          return CoderResult.malformedForLength(4);
        }
        if (cp >= Character.MIN_SUPPLEMENTARY_CODE_POINT) {
          if (dst.remaining() < 2) {
            return CoderResult.OVERFLOW;
          }
          dst.put(Character.highSurrogate(cp));
          dst.put(Character.lowSurrogate(cp));
        } else {
          if (!dst.hasRemaining()) {
            return CoderResult.OVERFLOW;
          }
          dst.put((char) cp);
        }
        mark += 4;
      }
      return CoderResult.UNDERFLOW;
    } finally {
      src.position(mark);
    }
  }

  @Override
  protected void implReset() {
    order = UnicodeDecoder.NONE;
  }
}
