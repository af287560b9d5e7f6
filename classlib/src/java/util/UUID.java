package java.util;

import com.corvantis.vex.digest.Md5;
import java.io.FileInputStream;
import java.io.IOException;
import java.io.InputStream;
import java.io.Serializable;

/**
 * A 128-bit universally unique identifier: random ones (version 4) from the system's random
 * device, name-based ones (version 3) from the MD5 digest of a name, and their text form of
 * five groups of hexadecimal digits.
 */
public final class UUID implements Serializable, Comparable<UUID> {
  private final long mostSigBits;
  private final long leastSigBits;

  public UUID(long mostSigBits, long leastSigBits) {
    this.mostSigBits = mostSigBits;
    this.leastSigBits = leastSigBits;
  }

  private static UUID fromBytes(byte[] data, int version) {
    data[6] = (byte) ((data[6] & 0x0f) | (version << 4));
    data[8] = (byte) ((data[8] & 0x3f) | 0x80);
    long msb = 0;
    long lsb = 0;
    for (int i = 0; i < 8; i++) {
      msb = (msb << 8) | (data[i] & 0xff);
    }
    for (int i = 8; i < 16; i++) {
      lsb = (lsb << 8) | (data[i] & 0xff);
    }
    return new UUID(msb, lsb);
  }

  public static UUID randomUUID() {
    byte[] bytes = new byte[16];
    try {
      InputStream in = new FileInputStream("/dev/urandom");
      try {
        int got = 0;
        while (got < 16) {
          int n = in.read(bytes, got, 16 - got);
          if (n < 0) {
            throw new IOException("end of /dev/urandom");
          }
          got += n;
        }
      } finally {
        in.close();
      }
    } catch (IOException e) {
      throw new InternalError("no random bytes: " + e.getMessage(), e);
    }
    return fromBytes(bytes, 4);
  }

  public static UUID nameUUIDFromBytes(byte[] name) {
    return fromBytes(Md5.digest(name), 3);
  }

  public static UUID fromString(String name) {
    int len = name.length();
    if (len > 36) {
      throw new IllegalArgumentException("UUID string too large");
    }
    int dash1 = name.indexOf('-');
    int dash2 = name.indexOf('-', dash1 + 1);
    int dash3 = name.indexOf('-', dash2 + 1);
    int dash4 = name.indexOf('-', dash3 + 1);
    int dash5 = name.indexOf('-', dash4 + 1);
    if (dash4 < 0 || dash5 >= 0) {
      throw new IllegalArgumentException("Invalid UUID string: " + name);
    }
    long p1 = hex(name, 0, dash1);
    long p2 = hex(name, dash1 + 1, dash2);
    long p3 = hex(name, dash2 + 1, dash3);
    long p4 = hex(name, dash3 + 1, dash4);
    long p5 = hex(name, dash4 + 1, len);
    long msb = ((p1 & 0xffffffffL) << 32) | ((p2 & 0xffffL) << 16) | (p3 & 0xffffL);
    long lsb = ((p4 & 0xffffL) << 48) | (p5 & 0xffffffffffffL);
    return new UUID(msb, lsb);
  }

  /**
   * One group's value in hexadecimal with an optional '+', with java's texts: the offending
   * index within the group and the group itself, an empty text for an empty group.
   */
  private static long hex(String s, int begin, int end) {
    if (begin == end) {
      throw new NumberFormatException("");
    }
    int i = begin;
    if (s.charAt(i) == '+') {
      i++;
      if (i == end) {
        throw badGroup(s, begin, end, i);
      }
    }
    long value = 0;
    for (; i < end; i++) {
      int d = Character.digit(s.charAt(i), 16);
      if (d < 0 || value > (Long.MAX_VALUE - d) / 16) {
        throw badGroup(s, begin, end, i);
      }
      value = value * 16 + d;
    }
    return value;
  }

  private static NumberFormatException badGroup(String s, int begin, int end, int at) {
    return new NumberFormatException(
        "Error at index " + (at - begin) + " in: \"" + s.substring(begin, end) + "\"");
  }

  public long getLeastSignificantBits() {
    return leastSigBits;
  }

  public long getMostSignificantBits() {
    return mostSigBits;
  }

  public int version() {
    return (int) ((mostSigBits >> 12) & 0x0f);
  }

  public int variant() {
    int top = (int) (leastSigBits >>> 61);
    if ((top & 4) == 0) {
      return 0;
    }
    if ((top & 2) == 0) {
      return 2;
    }
    return top;
  }

  private void requireTimeBased() {
    if (version() != 1) {
      throw new UnsupportedOperationException("Not a time-based UUID");
    }
  }

  public long timestamp() {
    requireTimeBased();
    return (mostSigBits & 0x0FFFL) << 48 | ((mostSigBits >> 16) & 0x0FFFFL) << 32
        | mostSigBits >>> 32;
  }

  public int clockSequence() {
    requireTimeBased();
    return (int) ((leastSigBits & 0x3FFF000000000000L) >>> 48);
  }

  public long node() {
    requireTimeBased();
    return leastSigBits & 0x0000FFFFFFFFFFFFL;
  }

  private static String digits(long val, int count) {
    long hi = 1L << (count * 4);
    return Long.toHexString(hi | (val & (hi - 1))).substring(1);
  }

  public String toString() {
    return digits(mostSigBits >> 32, 8) + "-" + digits(mostSigBits >> 16, 4) + "-"
        + digits(mostSigBits, 4) + "-" + digits(leastSigBits >> 48, 4) + "-"
        + digits(leastSigBits, 12);
  }

  public int hashCode() {
    long x = mostSigBits ^ leastSigBits;
    return (int) (x >> 32) ^ (int) x;
  }

  public boolean equals(Object obj) {
    if (!(obj instanceof UUID)) {
      return false;
    }
    UUID id = (UUID) obj;
    return mostSigBits == id.mostSigBits && leastSigBits == id.leastSigBits;
  }

  public int compareTo(UUID val) {
    int c = Long.compare(mostSigBits, val.mostSigBits);
    return c != 0 ? c : Long.compare(leastSigBits, val.leastSigBits);
  }
}
