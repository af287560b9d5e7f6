package sun.misc;

import java.io.ByteArrayOutputStream;
import java.io.UnsupportedEncodingException;

/** Percent-encoding of file paths in URLs (UTF-8), and its decoding. */
public final class ParseUtil {
  private ParseUtil() {}

  private static boolean allowedAscii(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
        || "/-_.!~*'();:@&=+$,".indexOf(c) >= 0;
  }

  /**
   * A path as a URL path: ASCII characters outside a URI path's own and every control or space
   * character become %XX escapes of their UTF-8 bytes; other characters stay as they are.
   */
  public static String encodePath(String path) {
    StringBuilder sb = new StringBuilder(path.length());
    for (int i = 0; i < path.length(); i++) {
      char c = path.charAt(i);
      boolean keep = c < 0x80 ? allowedAscii(c)
          : !(Character.isISOControl(c) || Character.isSpaceChar(c));
      if (keep) {
        sb.append(c);
        continue;
      }
      byte[] bytes;
      try {
        bytes = String.valueOf(c).getBytes("UTF-8");
      } catch (UnsupportedEncodingException e) {
        throw new AssertionError(e);
      }
      for (byte b : bytes) {
        sb.append('%').append(HEX.charAt((b >> 4) & 0xf)).append(HEX.charAt(b & 0xf));
      }
    }
    return sb.toString();
  }

  private static final String HEX = "0123456789ABCDEF";

  public static String decode(String s) {
    if (s.indexOf('%') < 0) {
      return s;
    }
    ByteArrayOutputStream out = new ByteArrayOutputStream();
    for (int i = 0; i < s.length(); i++) {
      char c = s.charAt(i);
      int hi = i + 2 < s.length() ? Character.digit(s.charAt(i + 1), 16) : -1;
      int lo = i + 2 < s.length() ? Character.digit(s.charAt(i + 2), 16) : -1;
      if (c == '%' && hi >= 0 && lo >= 0) {
        out.write(hi * 16 + lo);
        i += 2;
      } else {
        byte[] b;
        try {
          b = String.valueOf(c).getBytes("UTF-8");
        } catch (UnsupportedEncodingException e) {
          throw new AssertionError(e);
        }
        out.write(b, 0, b.length);
      }
    }
    try {
      return out.toString("UTF-8");
    } catch (UnsupportedEncodingException e) {
      throw new AssertionError(e);
    }
  }
}
