package java.util;

/**
 * Base64 encoders and decoders: the basic and URL-safe alphabets of RFC 4648 and the MIME form
 * of RFC 2045, whose encoder breaks lines and whose decoder skips characters outside the
 * alphabet. The stream wrappers are not built yet.
 */
public class Base64 {
  private Base64() {}

  private static final char[] BASIC = alphabet('+', '/');
  private static final char[] URL = alphabet('-', '_');

  private static final byte[] CRLF = {'\r', '\n'};

  private static final int MIME_LINE = 76;

  private static char[] alphabet(char c62, char c63) {
    char[] a = new char[64];
    for (int i = 0; i < 26; i++) {
      a[i] = (char) ('A' + i);
      a[26 + i] = (char) ('a' + i);
    }
    for (int i = 0; i < 10; i++) {
      a[52 + i] = (char) ('0' + i);
    }
    a[62] = c62;
    a[63] = c63;
    return a;
  }

  /** Each byte's value in the alphabet, -2 for the pad character, -1 for any other byte. */
  private static int[] values(char[] alphabet) {
    int[] v = new int[256];
    Arrays.fill(v, -1);
    for (int i = 0; i < alphabet.length; i++) {
      v[alphabet[i]] = i;
    }
    v['='] = -2;
    return v;
  }

  private static final int[] BASIC_VALUES = values(BASIC);
  private static final int[] URL_VALUES = values(URL);

  private static final Encoder BASIC_ENCODER = new Encoder(BASIC, null, -1, true);
  private static final Encoder URL_ENCODER = new Encoder(URL, null, -1, true);
  private static final Encoder MIME_ENCODER = new Encoder(BASIC, CRLF, MIME_LINE, true);

  private static final Decoder BASIC_DECODER = new Decoder(BASIC_VALUES, false);
  private static final Decoder URL_DECODER = new Decoder(URL_VALUES, false);
  private static final Decoder MIME_DECODER = new Decoder(BASIC_VALUES, true);

  public static Encoder getEncoder() {
    return BASIC_ENCODER;
  }

  public static Encoder getUrlEncoder() {
    return URL_ENCODER;
  }

  public static Encoder getMimeEncoder() {
    return MIME_ENCODER;
  }

  public static Encoder getMimeEncoder(int lineLength, byte[] lineSeparator) {
    Objects.requireNonNull(lineSeparator);
    for (byte b : lineSeparator) {
      if (BASIC_VALUES[b & 0xff] != -1) {
        throw new IllegalArgumentException(
            "Illegal base64 line separator character 0x" + Integer.toString(b, 16));
      }
    }
    lineLength &= ~3;
    if (lineLength <= 0) {
      return BASIC_ENCODER;
    }
    return new Encoder(BASIC, lineSeparator.clone(), lineLength, true);
  }

  public static Decoder getDecoder() {
    return BASIC_DECODER;
  }

  public static Decoder getUrlDecoder() {
    return URL_DECODER;
  }

  public static Decoder getMimeDecoder() {
    return MIME_DECODER;
  }

  /** Encodes bytes to Base64, four characters for each three bytes. */
  public static class Encoder {
    private final char[] alphabet;
    private final byte[] newline;
    private final int lineMax;
    private final boolean doPadding;

    private Encoder(char[] alphabet, byte[] newline, int lineMax, boolean doPadding) {
      this.alphabet = alphabet;
      this.newline = newline;
      this.lineMax = lineMax;
      this.doPadding = doPadding;
    }

    private int outLength(int srclen) {
      long chars =
          doPadding ? 4L * ((srclen + 2L) / 3) : (srclen / 3) * 4L + (srclen % 3 == 0 ? 0 : srclen % 3 + 1);
      if (newline != null && chars > 0) {
        chars += (chars - 1) / lineMax * newline.length;
      }
      if (chars > Integer.MAX_VALUE) {
        throw new OutOfMemoryError("Encoded size is too large");
      }
      return (int) chars;
    }

    private int encodeInto(byte[] src, int sp, int sl, byte[] dst) {
      int dp = 0;
      int line = 0;
      while (sp < sl) {
        int n = Math.min(3, sl - sp);
        int bits = (src[sp] & 0xff) << 16;
        if (n > 1) {
          bits |= (src[sp + 1] & 0xff) << 8;
        }
        if (n > 2) {
          bits |= src[sp + 2] & 0xff;
        }
        sp += n;
        if (newline != null && line == lineMax) {
          for (byte b : newline) {
            dst[dp++] = b;
          }
          line = 0;
        }
        dst[dp++] = (byte) alphabet[(bits >>> 18) & 0x3f];
        dst[dp++] = (byte) alphabet[(bits >>> 12) & 0x3f];
        if (n > 1) {
          dst[dp++] = (byte) alphabet[(bits >>> 6) & 0x3f];
        } else if (doPadding) {
          dst[dp++] = '=';
        }
        if (n > 2) {
          dst[dp++] = (byte) alphabet[bits & 0x3f];
        } else if (doPadding) {
          dst[dp++] = '=';
        }
        line += 4;
      }
      return dp;
    }

    public byte[] encode(byte[] src) {
      byte[] dst = new byte[outLength(src.length)];
      int n = encodeInto(src, 0, src.length, dst);
      return n == dst.length ? dst : Arrays.copyOf(dst, n);
    }

    public int encode(byte[] src, byte[] dst) {
      int len = outLength(src.length);
      if (dst.length < len) {
        throw new IllegalArgumentException(
            "Output byte array is too small for encoding all input bytes");
      }
      return encodeInto(src, 0, src.length, dst);
    }

    public String encodeToString(byte[] src) {
      byte[] encoded = encode(src);
      char[] chars = new char[encoded.length];
      for (int i = 0; i < encoded.length; i++) {
        chars[i] = (char) (encoded[i] & 0xff);
      }
      return new String(chars);
    }

    public java.nio.ByteBuffer encode(java.nio.ByteBuffer buffer) {
      byte[] src = new byte[buffer.remaining()];
      buffer.get(src);
      return java.nio.ByteBuffer.wrap(encode(src));
    }

    public Encoder withoutPadding() {
      if (!doPadding) {
        return this;
      }
      return new Encoder(alphabet, newline, lineMax, false);
    }
  }

  /** Decodes Base64 text; padding is optional, but where present it must be whole. */
  public static class Decoder {
    private final int[] values;
    private final boolean isMime;

    private Decoder(int[] values, boolean isMime) {
      this.values = values;
      this.isMime = isMime;
    }

    /** Decodes src[sp, sl) into out (large enough), answering the number of bytes. */
    private int decodeInto(byte[] src, int sp, int sl, byte[] out) {
      if (!isMime && sl - sp == 1) {
        throw new IllegalArgumentException(
            "Input byte[] should at least have 2 bytes for base64 bytes");
      }
      int dp = 0;
      int bits = 0;
      int shift = 18;
      while (sp < sl) {
        int v = values[src[sp++] & 0xff];
        if (v < 0) {
          if (v == -2) {
            // A pad: after two characters of a unit a second one must follow at once.
            if ((shift == 6 && (sp == sl || src[sp++] != '=')) || shift == 18) {
              throw new IllegalArgumentException("Input byte array has wrong 4-byte ending unit");
            }
            break;
          }
          if (isMime) {
            continue;
          }
          throw new IllegalArgumentException(
              "Illegal base64 character " + Integer.toString(src[sp - 1], 16));
        }
        bits |= v << shift;
        shift -= 6;
        if (shift < 0) {
          out[dp++] = (byte) (bits >> 16);
          out[dp++] = (byte) (bits >> 8);
          out[dp++] = (byte) bits;
          shift = 18;
          bits = 0;
        }
      }
      if (shift == 6) {
        out[dp++] = (byte) (bits >> 16);
      } else if (shift == 0) {
        out[dp++] = (byte) (bits >> 16);
        out[dp++] = (byte) (bits >> 8);
      } else if (shift == 12) {
        throw new IllegalArgumentException("Last unit does not have enough valid bits");
      }
      while (sp < sl) {
        if (isMime && values[src[sp++] & 0xff] < 0) {
          continue;
        }
        throw new IllegalArgumentException("Input byte array has incorrect ending byte at " + sp);
      }
      return dp;
    }

    public byte[] decode(byte[] src) {
      byte[] out = new byte[(int) ((src.length + 3L) / 4 * 3)];
      int n = decodeInto(src, 0, src.length, out);
      return Arrays.copyOf(out, n);
    }

    public byte[] decode(String src) {
      byte[] bytes = new byte[src.length()];
      for (int i = 0; i < bytes.length; i++) {
        char c = src.charAt(i);
        bytes[i] = (byte) (c <= 0xff ? c : '?');
      }
      return decode(bytes);
    }

    public int decode(byte[] src, byte[] dst) {
      byte[] decoded = decode(src);
      if (dst.length < decoded.length) {
        throw new IllegalArgumentException(
            "Output byte array is too small for decoding all input bytes");
      }
      System.arraycopy(decoded, 0, dst, 0, decoded.length);
      return decoded.length;
    }

    public java.nio.ByteBuffer decode(java.nio.ByteBuffer buffer) {
      int start = buffer.position();
      byte[] src = new byte[buffer.remaining()];
      buffer.get(src);
      try {
        return java.nio.ByteBuffer.wrap(decode(src));
      } catch (IllegalArgumentException e) {
        buffer.position(start);
        throw e;
      }
    }
  }
}
