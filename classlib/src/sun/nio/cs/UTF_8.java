package sun.nio.cs;

import java.nio.ByteBuffer;
import java.nio.CharBuffer;
import java.nio.charset.Charset;
import java.nio.charset.CharsetDecoder;
import java.nio.charset.CharsetEncoder;
import java.nio.charset.CoderResult;

/**
 * UTF-8. A malformed sequence is reported with the length of its longest valid beginning (at
 * least 1): a lead byte that no sequence starts with, or a sequence cut short by a byte that
 * cannot continue it; the three-byte encoding of a surrogate is malformed as a whole.
 */
public final class UTF_8 extends Unicode {
  public UTF_8() {
    super("UTF-8", new String[] {"UTF8", "unicode-1-1-utf-8"});
  }

  @Override
  public CharsetDecoder newDecoder() {
    return new Decoder(this);
  }

  @Override
  public CharsetEncoder newEncoder() {
    return new Encoder(this);
  }

  private static final class Decoder extends CharsetDecoder {
    Decoder(Charset cs) {
      super(cs, 1.0f, 1.0f);
    }

    @Override
    protected CoderResult decodeLoop(ByteBuffer src, CharBuffer dst) {
      int mark = src.position();
      int lim = src.limit();
      try {
        while (mark < lim) {
          int b1 = src.get(mark) & 0xff;
          if (b1 < 0x80) {
            if (!dst.hasRemaining()) {
              return CoderResult.OVERFLOW;
            }
            dst.put((char) b1);
            mark++;
            continue;
          }
          int need;
          int cp;
          int min2 = 0x80;
          int max2 = 0xbf;
          if (b1 >= 0xc2 && b1 <= 0xdf) {
            need = 1;
            cp = b1 & 0x1f;
          } else if (b1 >= 0xe0 && b1 <= 0xef) {
            need = 2;
            cp = b1 & 0x0f;
            if (b1 == 0xe0) {
              min2 = 0xa0;
            }
          } else if (b1 >= 0xf0 && b1 <= 0xf4) {
            need = 3;
            cp = b1 & 0x07;
            if (b1 == 0xf0) {
              min2 = 0x90;
            } else if (b1 == 0xf4) {
              max2 = 0x8f;
            }
          } else {
            return CoderResult.malformedForLength(1);
          }
          for (int k = 1; k <= need; k++) {
            if (mark + k >= lim) {
              return CoderResult.UNDERFLOW;
            }
            int c = src.get(mark + k) & 0xff;
            int lo = k == 1 ? min2 : 0x80;
            int hi = k == 1 ? max2 : 0xbf;
            if (c < lo || c > hi) {
              return CoderResult.malformedForLength(k);
            }
            cp = (cp << 6) | (c & 0x3f);
          }
          if (need == 2 && Character.isSurrogate((char) cp)) {
            return CoderResult.malformedForLength(3);
          }
          if (need == 3) {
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
          mark += need + 1;
        }
        return CoderResult.UNDERFLOW;
      } finally {
        src.position(mark);
      }
    }
  }

  private static final class Encoder extends CharsetEncoder {
    private final CoderResult[] why = new CoderResult[1];

    Encoder(Charset cs) {
      super(cs, 1.1f, 3.0f);
    }

    @Override
    public boolean canEncode(char c) {
      return !Character.isSurrogate(c);
    }

    @Override
    protected CoderResult encodeLoop(CharBuffer src, ByteBuffer dst) {
      int mark = src.position();
      int lim = src.limit();
      try {
        while (mark < lim) {
          char c = src.get(mark);
          if (c < 0x80) {
            if (!dst.hasRemaining()) {
              return CoderResult.OVERFLOW;
            }
            dst.put((byte) c);
            mark++;
          } else if (c < 0x800) {
            if (dst.remaining() < 2) {
              return CoderResult.OVERFLOW;
            }
            dst.put((byte) (0xc0 | (c >> 6)));
            dst.put((byte) (0x80 | (c & 0x3f)));
            mark++;
          } else if (Character.isSurrogate(c)) {
            int cp = Surrogates.pair(src, mark, lim, why);
            if (cp < 0) {
              return why[0];
            }
            if (dst.remaining() < 4) {
              return CoderResult.OVERFLOW;
            }
            dst.put((byte) (0xf0 | (cp >> 18)));
            dst.put((byte) (0x80 | ((cp >> 12) & 0x3f)));
            dst.put((byte) (0x80 | ((cp >> 6) & 0x3f)));
            dst.put((byte) (0x80 | (cp & 0x3f)));
            mark += 2;
          } else {
            if (dst.remaining() < 3) {
              return CoderResult.OVERFLOW;
            }
            dst.put((byte) (0xe0 | (c >> 12)));
            dst.put((byte) (0x80 | ((c >> 6) & 0x3f)));
            dst.put((byte) (0x80 | (c & 0x3f)));
            mark++;
          }
        }
        return CoderResult.UNDERFLOW;
      } finally {
        src.position(mark);
      }
    }
  }
}
