package java.nio.file.attribute;

import java.util.concurrent.TimeUnit;

/** A file's time stamp: a count of a time unit since the epoch. */
public final class FileTime implements Comparable<FileTime> {
  private final long value;
  private final TimeUnit unit;

  private FileTime(long value, TimeUnit unit) {
    this.value = value;
    this.unit = unit;
  }

  public static FileTime from(long value, TimeUnit unit) {
    if (unit == null) {
      throw new NullPointerException("unit");
    }
    return new FileTime(value, unit);
  }

  public static FileTime fromMillis(long value) {
    return new FileTime(value, TimeUnit.MILLISECONDS);
  }

  public long to(TimeUnit unit) {
    return unit.convert(value, this.unit);
  }

  public long toMillis() {
    return unit.toMillis(value);
  }

  /** Seconds since the epoch (floor) and the nanoseconds into that second. */
  private long[] secondsAndNanos() {
    long nanosPerUnit = unit.toNanos(1);
    long seconds;
    long nanos;
    if (nanosPerUnit >= 1_000_000_000L) {
      seconds = unit.toSeconds(value);
      nanos = 0;
    } else {
      long perSecond = 1_000_000_000L / nanosPerUnit;
      seconds = Math.floorDiv(value, perSecond);
      nanos = Math.floorMod(value, perSecond) * nanosPerUnit;
    }
    return new long[] {seconds, nanos};
  }

  @Override
  public boolean equals(Object obj) {
    return obj instanceof FileTime && compareTo((FileTime) obj) == 0;
  }

  @Override
  public int hashCode() {
    long[] sn = secondsAndNanos();
    long h = sn[0] * 1_000_000_000L + sn[1];
    return (int) (h ^ (h >>> 32));
  }

  @Override
  public int compareTo(FileTime other) {
    long[] a = secondsAndNanos();
    long[] b = other.secondsAndNanos();
    int c = Long.compare(a[0], b[0]);
    return c != 0 ? c : Long.compare(a[1], b[1]);
  }

  /** ISO-8601 in UTC: yyyy-MM-ddTHH:mm:ss[.fraction]Z, the fraction without trailing zeros. */
  @Override
  public String toString() {
    long[] sn = secondsAndNanos();
    long days = Math.floorDiv(sn[0], 86400L);
    long secs = Math.floorMod(sn[0], 86400L);
    // Civil date from the day count (days since 1970-01-01), proleptic Gregorian.
    long z = days + 719468;
    long era = Math.floorDiv(z, 146097);
    long doe = z - era * 146097;
    long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long y = yoe + era * 400;
    long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    long mp = (5 * doy + 2) / 153;
    long d = doy - (153 * mp + 2) / 5 + 1;
    long m = mp < 10 ? mp + 3 : mp - 9;
    if (m <= 2) {
      y++;
    }
    // Years before 1 are written as the years before the common era: year 0 is "-0001".
    StringBuilder sb = new StringBuilder();
    long ay = y;
    if (y <= 0) {
      sb.append('-');
      ay = 1 - y;
    }
    if (ay < 1000) {
      sb.append(String.format("%04d", ay));
    } else {
      sb.append(ay);
    }
    sb.append(String.format("-%02d-%02dT%02d:%02d:%02d", m, d, secs / 3600, (secs / 60) % 60,
        secs % 60));
    if (sn[1] != 0) {
      String frac = String.format("%09d", sn[1]);
      int end = frac.length();
      while (frac.charAt(end - 1) == '0') {
        end--;
      }
      sb.append('.').append(frac, 0, end);
    }
    return sb.append('Z').toString();
  }
}
