package java.util.zip;

import java.io.UnsupportedEncodingException;

/** DOS times, little-endian fields and UTF-8 names, shared by the zip classes. */
final class ZipUtils {
  private ZipUtils() {}

  static final long ZIP64_MAGICVAL = 0xFFFFFFFFL;
  static final int ZIP64_MAGICCOUNT = 0xFFFF;
  static final long ZIP64_ENDSIG = 0x06064b50L;
  static final long ZIP64_LOCSIG = 0x07064b50L;
  static final int ZIP64_ENDHDR = 56;
  static final int ZIP64_EXTHDR = 24;
  static final int ZIP64_EXTCRC = 4;
  static final int ZIP64_EXTSIZ = 8;
  static final int ZIP64_EXTLEN = 16;
  static final int EXTID_ZIP64 = 0x0001;
  static final int EXTID_EXTT = 0x5455;
  static final int EXTT_FLAG_LMT = 0x1;
  /** The general-purpose flag bit of names and comments in UTF-8. */
  static final int EFS = 0x800;

  /** The DOS time of 1980-01-01 00:00, given to every earlier time. */
  static final long DOSTIME_BEFORE_1980 = (1 << 21) | (1 << 16);
  /** The last time a DOS time can hold (2107), counted from 1970. */
  static final long UPPER_DOSTIME_BOUND = 128L * 365 * 24 * 60 * 60 * 1000;

  static int get16(byte[] b, int off) {
    return (b[off] & 0xff) | ((b[off + 1] & 0xff) << 8);
  }

  static long get32(byte[] b, int off) {
    return (get16(b, off) | ((long) get16(b, off + 2) << 16)) & 0xffffffffL;
  }

  static long get64(byte[] b, int off) {
    return get32(b, off) | (get32(b, off + 4) << 32);
  }

  private static int offsetMillis(long millis) {
    return java.util.TimeZone.getDefault().getOffset(millis);
  }

  /** Days from 1970-01-01 to the civil date (proleptic Gregorian). */
  private static long daysFromCivil(long y, int m, int d) {
    y -= m <= 2 ? 1 : 0;
    long era = Math.floorDiv(y, 400);
    long yoe = y - era * 400;
    long doy = (153L * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
  }

  /** The local time of a DOS date and time (date in bits 16-31), in milliseconds from 1970. */
  static long dosToJavaTime(long dtime) {
    int year = (int) (((dtime >> 25) & 0x7f) + 1980);
    int month = (int) ((dtime >> 21) & 0x0f);
    int day = (int) ((dtime >> 16) & 0x1f);
    int hour = (int) ((dtime >> 11) & 0x1f);
    int minute = (int) ((dtime >> 5) & 0x3f);
    int second = (int) ((dtime << 1) & 0x3e);
    // Out-of-range fields roll over as the calendar's lenient fields do.
    long months = (long) year * 12 + (month - 1);
    long days = daysFromCivil(Math.floorDiv(months, 12), (int) Math.floorMod(months, 12) + 1, 1)
        + day - 1;
    long local = ((days * 24 + hour) * 60 + minute) * 60000L + second * 1000L;
    long guess = local - offsetMillis(local);
    return local - offsetMillis(guess);
  }

  static long extendedDosToJavaTime(long xdostime) {
    return dosToJavaTime(xdostime) + (xdostime >> 32);
  }

  /** The DOS date and time of the local time of the instant. */
  static long javaToDosTime(long time) {
    long local = time + offsetMillis(time);
    long days = Math.floorDiv(local, 86400000L);
    long inDay = Math.floorMod(local, 86400000L) / 1000;
    long z = days + 719468;
    long era = Math.floorDiv(z, 146097);
    long doe = z - era * 146097;
    long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    long mp = (5 * doy + 2) / 153;
    int day = (int) (doy - (153 * mp + 2) / 5 + 1);
    int month = (int) (mp < 10 ? mp + 3 : mp - 9);
    long year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    if (year < 1980) {
      return DOSTIME_BEFORE_1980;
    }
    int hour = (int) (inDay / 3600);
    int minute = (int) (inDay / 60 % 60);
    int second = (int) (inDay % 60);
    return ((year - 1980) << 25 | (month << 21) | (day << 16) | (hour << 11) | (minute << 5)
        | (second >> 1)) & 0xffffffffL;
  }

  /** The DOS time with the milliseconds the two-second field cannot hold above bit 32. */
  static long javaToExtendedDosTime(long time) {
    if (time < 0) {
      return DOSTIME_BEFORE_1980;
    }
    long dostime = javaToDosTime(time);
    return dostime != DOSTIME_BEFORE_1980 ? dostime + ((time % 2000) << 32) : DOSTIME_BEFORE_1980;
  }

  /**
   * The UTF-8 text of a name or comment; IllegalArgumentException "MALFORMED[n]" (n the length
   * of the malformed sequence: the bytes of a valid prefix, at least 1) at the first sequence
   * that is no UTF-8 (overlong forms, surrogates and values above U+10FFFF included).
   */
  static String toString(byte[] b, int off, int len) {
    StringBuilder sb = new StringBuilder(len);
    int end = off + len;
    int i = off;
    while (i < end) {
      int c = b[i] & 0xff;
      if (c < 0x80) {
        sb.append((char) c);
        i++;
        continue;
      }
      int need;
      int min;
      int cp;
      if (c >= 0xc2 && c <= 0xdf) {
        need = 1;
        min = 0x80;
        cp = c & 0x1f;
      } else if (c >= 0xe0 && c <= 0xef) {
        need = 2;
        min = 0x800;
        cp = c & 0x0f;
      } else if (c >= 0xf0 && c <= 0xf4) {
        need = 3;
        min = 0x10000;
        cp = c & 0x07;
      } else {
        throw new IllegalArgumentException("MALFORMED[1]");
      }
      int k = 1;
      for (; k <= need; k++) {
        if (i + k >= end || (b[i + k] & 0xc0) != 0x80) {
          break;
        }
        cp = (cp << 6) | (b[i + k] & 0x3f);
        // An overlong, surrogate or too large value is known from the first continuation.
        if (k == 1 && need >= 2) {
          int top = cp << (6 * (need - 1));
          if (top < min || (need == 2 && top >= 0xd800 && top <= 0xdfff) || top > 0x10ffff) {
            break;
          }
        }
      }
      if (k <= need) {
        throw new IllegalArgumentException("MALFORMED[" + k + "]");
      }
      sb.appendCodePoint(cp);
      i += need + 1;
    }
    return sb.toString();
  }

  static byte[] getBytes(String s) {
    try {
      return s.getBytes("UTF-8");
    } catch (UnsupportedEncodingException e) {
      throw new InternalError(e.toString());
    }
  }
}
