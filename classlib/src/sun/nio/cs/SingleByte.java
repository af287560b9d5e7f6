package sun.nio.cs;

import java.nio.ByteBuffer;
import java.nio.CharBuffer;
import java.nio.charset.Charset;
import java.nio.charset.CharsetDecoder;
import java.nio.charset.CharsetEncoder;
import java.nio.charset.CoderResult;

/**
 * The coders of a charset whose bytes are the chars U+0000 to U+00FF up to a highest one
 * (0x7F for US-ASCII, 0xFF for ISO-8859-1). A byte above it is malformed; a char above it is
 * unmappable, a whole surrogate pair as one character of length 2.
 */
final class SingleByte {
  private SingleByte() {}

  static final class Decoder extends CharsetDecoder {
    private final int highest;

    Decoder(Charset cs, int highest) {
      super(cs, 1.0f, 1.0f);
      this.highest = highest;
    }

    @Override
    protected CoderResult decodeLoop(ByteBuffer src, CharBuffer dst) {
      int mark = src.position();
      int lim = src.limit();
      try {
        while (mark < lim) {
          int b = src.get(mark) & 0xff;
          if (b > highest) {
            return CoderResult.malformedForLength(1);
          }
          if (!dst.hasRemaining()) {
            return CoderResult.OVERFLOW;
          }
          dst.put((char) b);
          mark++;
        }
        return CoderResult.UNDERFLOW;
      } finally {
        src.position(mark);
      }
    }
  }

  static final class Encoder extends CharsetEncoder {
    private final int highest;
    private final CoderResult[] why = new CoderResult[1];

    Encoder(Charset cs, int highest) {
      super(cs, 1.0f, 1.0f);
      this.highest = highest;
    }

    @Override
    public boolean canEncode(char c) {
      return c <= highest;
    }

    @Override
    protected CoderResult encodeLoop(CharBuffer src, ByteBuffer dst) {
      int mark = src.position();
      int lim = src.limit();
      try {
        while (mark < lim) {
          char c = src.get(mark);
          if (c > highest) {
            if (Character.isSurrogate(c)) {
              if (Surrogates.pair(src, mark, lim, why) < 0) {
                return why[0];
              }
              return CoderResult.unmappableForLength(2);
            }
            return CoderResult.unmappableForLength(1);
          }
          if (!dst.hasRemaining()) {
            return CoderResult.OVERFLOW;
          }
          dst.put((byte) c);
          mark++;
        }
        return CoderResult.UNDERFLOW;
      } finally {
        src.position(mark);
      }
    }
  }
}
