package java.lang;

import java.io.UnsupportedEncodingException;

/**
 * The character encodings of this library: UTF-8, ISO-8859-1 and US-ASCII. Malformed input
 * decodes to U+FFFD, one per maximal malformed subsequence, except that a complete three-byte
 * encoding of a surrogate is one malformed sequence; characters an encoding cannot represent
 * (and unpaired surrogates) encode as '?'.
 */
final class Charsets {
  static final int UTF_8 = 0;
  static final int ISO_8859_1 = 1;
  static final int US_ASCII = 2;

  private static final char REPLACEMENT = '\ufffd';

  private Charsets() {}

  /** The encoding a name or alias denotes, compared without regard to case. */
  static int lookup(String name) throws UnsupportedEncodingException {
    String n = name.toUpperCase();
    if (n.equals("UTF-8") || n.equals("UTF8")) {
      return UTF_8;
    }
    if (n.equals("ISO-8859-1") || n.equals("ISO8859_1") || n.equals("ISO_8859_1")
        || n.equals("LATIN1") || n.equals("ISO-LATIN-1") || n.equals("8859_1")) {
      return ISO_8859_1;
    }
    if (n.equals("US-ASCII") || n.equals("ASCII") || n.equals("US_ASCII")
        || n.equals("ANSI_X3.4-1968") || n.equals("ISO646-US") || n.equals("646")) {
      return US_ASCII;
    }
    throw new UnsupportedEncodingException(name);
  }

  static char[] decode(int charset, byte[] bytes, int offset, int length) {
    char[] out = new char[length];
    int n = 0;
    int end = offset + length;
    if (charset != UTF_8) {
      for (int i = offset; i < end; i++) {
        int b = bytes[i] & 0xff;
        out[n++] = (charset == US_ASCII && b >= 0x80) ? REPLACEMENT : (char) b;
      }
      return out;
    }
    int i = offset;
    while (i < end) {
      int b = bytes[i] & 0xff;
      if (b < 0x80) {
        out[n++] = (char) b;
        i++;
        continue;
      }
      int need;
      int cp;
      int min2;
      int max2;
      if (b >= 0xc2 && b <= 0xdf) {
        need = 1;
        cp = b & 0x1f;
        min2 = 0x80;
        max2 = 0xbf;
      } else if (b >= 0xe0 && b <= 0xef) {
        need = 2;
        cp = b & 0x0f;
        min2 = b == 0xe0 ? 0xa0 : 0x80;
        max2 = 0xbf;
      } else if (b >= 0xf0 && b <= 0xf4) {
        need = 3;
        cp = b & 0x07;
        min2 = b == 0xf0 ? 0x90 : 0x80;
        max2 = b == 0xf4 ? 0x8f : 0xbf;
      } else {
        out[n++] = REPLACEMENT;
        i++;
        continue;
      }
      int j = i + 1;
      boolean ok = true;
      for (int k = 0; k < need; k++, j++) {
        int c = j < end ? bytes[j] & 0xff : -1;
        int lo = k == 0 ? min2 : 0x80;
        int hi = k == 0 ? max2 : 0xbf;
        if (c < lo || c > hi) {
          ok = false;
          break;
        }
        cp = (cp << 6) | (c & 0x3f);
      }
      if (!ok) {
        out[n++] = REPLACEMENT;
        i = j;
        continue;
      }
      if (need == 2 && Character.isSurrogate((char) cp)) {
        // An encoded surrogate is malformed as a whole.
        out[n++] = REPLACEMENT;
      } else if (need == 3) {
        out[n++] = Character.highSurrogate(cp);
        out[n++] = Character.lowSurrogate(cp);
      } else {
        out[n++] = (char) cp;
      }
      i = j;
    }
    if (n == out.length) {
      return out;
    }
    char[] exact = new char[n];
    System.arraycopy(out, 0, exact, 0, n);
    return exact;
  }

  static byte[] encode(int charset, char[] chars, int offset, int length) {
    int limit = charset == UTF_8 ? 0xffff : (charset == ISO_8859_1 ? 0xff : 0x7f);
    byte[] out = new byte[charset == UTF_8 ? length * 3 : length];
    int n = 0;
    int end = offset + length;
    for (int i = offset; i < end; i++) {
      char c = chars[i];
      if (charset != UTF_8) {
        if (Character.isHighSurrogate(c) && i + 1 < end
            && Character.isLowSurrogate(chars[i + 1])) {
          i++;
        }
        out[n++] = c <= limit ? (byte) c : (byte) '?';
      } else if (c < 0x80) {
        out[n++] = (byte) c;
      } else if (c < 0x800) {
        out[n++] = (byte) (0xc0 | (c >> 6));
        out[n++] = (byte) (0x80 | (c & 0x3f));
      } else if (Character.isSurrogate(c)) {
        if (Character.isHighSurrogate(c) && i + 1 < end
            && Character.isLowSurrogate(chars[i + 1])) {
          int cp = Character.toCodePoint(c, chars[++i]);
          out[n++] = (byte) (0xf0 | (cp >> 18));
          out[n++] = (byte) (0x80 | ((cp >> 12) & 0x3f));
          out[n++] = (byte) (0x80 | ((cp >> 6) & 0x3f));
          out[n++] = (byte) (0x80 | (cp & 0x3f));
        } else {
          out[n++] = (byte) '?';
        }
      } else {
        out[n++] = (byte) (0xe0 | (c >> 12));
        out[n++] = (byte) (0x80 | ((c >> 6) & 0x3f));
        out[n++] = (byte) (0x80 | (c & 0x3f));
      }
    }
    if (n == out.length) {
      return out;
    }
    byte[] exact = new byte[n];
    System.arraycopy(out, 0, exact, 0, n);
    return exact;
  }
}
