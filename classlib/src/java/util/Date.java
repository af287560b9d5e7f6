package java.util;

import java.io.Serializable;

/**
 * An instant, in milliseconds since 1970-01-01T00:00Z. Its fields (year, month, day, hours, ...)
 * are those of the default time zone on the default calendar, Julian before 15 October 1582.
 */
public class Date implements Serializable, Cloneable, Comparable<Date> {
  private static final long serialVersionUID = 7523967970034938905L;

  private static final String[] DAYS = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  private static final String[] MONTHS = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul",
      "Aug", "Sep", "Oct", "Nov", "Dec"};

  private transient long fastTime;

  /** Now. */
  public Date() {
    this(System.currentTimeMillis());
  }

  public Date(long date) {
    fastTime = date;
  }

  /** Local midnight of the date; the month and day may be out of range (lenient). */
  @Deprecated
  public Date(int year, int month, int date) {
    this(year, month, date, 0, 0, 0);
  }

  @Deprecated
  public Date(int year, int month, int date, int hrs, int min) {
    this(year, month, date, hrs, min, 0);
  }

  @Deprecated
  public Date(int year, int month, int date, int hrs, int min, int sec) {
    fastTime = fromLocal(localMillis(year, month, date, hrs, min, sec), TimeZone.defaultRef());
  }

  /** The instant of a UTC date and time; every field may be out of range (lenient). */
  @Deprecated
  public static long UTC(int year, int month, int date, int hrs, int min, int sec) {
    return localMillis(year, month, date, hrs, min, sec);
  }

  /**
   * Local milliseconds of the fields, year counted from 1900, month from 0. The year and the
   * months carried into it are ints that wrap, as java's are.
   */
  private static long localMillis(long year, long month, long date, long hrs, long min,
      long sec) {
    int y = (int) (1900 + year);
    int m = (int) month;
    if (m >= 12) {
      y += m / 12;
      m %= 12;
    } else if (m < 0) {
      y += Math.floorDiv(m, 12);
      m = Math.floorMod(m, 12);
    }
    // A day within the month is read on its own calendar (15 October 1582 is Gregorian); one
    // beyond counts on from the 28th.
    long days = date >= 1 && date <= 28 ? GregorianDays.dayOf(y, m + 1, (int) date)
        : GregorianDays.dayOf(y, m + 1, 28) + date - 28;
    return days * 86400000L + hrs * 3600000L + min * 60000L + sec * 1000L;
  }

  /**
   * The instant whose wall time in the zone is {@code local}. A wall time that occurs twice (the
   * hour daylight time ends) is read in standard time, one skipped (the hour it begins) moves on
   * by the gap, as java's calendar reads them.
   */
  private static long fromLocal(long local, TimeZone zone) {
    long standard = local - zone.getRawOffset();
    int offset = zone.getOffset(standard);
    long instant = local - offset;
    return zone.getOffset(instant) == offset ? instant : standard;
  }

  @Override
  public Object clone() {
    try {
      return super.clone();
    } catch (CloneNotSupportedException e) {
      throw new InternalError(e);
    }
  }

  public long getTime() {
    return fastTime;
  }

  public void setTime(long time) {
    fastTime = time;
  }

  public boolean before(Date when) {
    return fastTime < when.getTime();
  }

  public boolean after(Date when) {
    return fastTime > when.getTime();
  }

  @Override
  public boolean equals(Object obj) {
    return obj instanceof Date && getTime() == ((Date) obj).getTime();
  }

  @Override
  public int compareTo(Date anotherDate) {
    return Long.compare(fastTime, anotherDate.getTime());
  }

  @Override
  public int hashCode() {
    long t = getTime();
    return (int) t ^ (int) (t >> 32);
  }

  /** The local fields: {year, month, day, day of year, weekday, millis of day, offset}. */
  private long[] local() {
    TimeZone zone = TimeZone.defaultRef();
    int offset = zone.getOffset(fastTime);
    long ofDay = Math.floorMod(fastTime, 86400000L) + offset;
    long days = Math.floorDiv(fastTime, 86400000L) + Math.floorDiv(ofDay, 86400000L);
    long[] f = GregorianDays.fields(days);
    return new long[] {f[0], f[1], f[2], f[3], f[4], Math.floorMod(ofDay, 86400000L), offset};
  }

  private void setLocal(int field, long value) {
    long[] f = local();
    long[] v = {f[0] - 1900, f[1], f[2], f[5] / 3600000, f[5] / 60000 % 60, f[5] / 1000 % 60};
    v[field] = value;
    long ms = f[5] % 1000;
    fastTime = fromLocal(localMillis(v[0], v[1], v[2], v[3], v[4], v[5]) + ms,
        TimeZone.defaultRef());
  }

  /** The year in its era (1 BC is 1) less 1900. */
  @Deprecated
  public int getYear() {
    long y = local()[0];
    return (int) ((y <= 0 ? 1 - y : y) - 1900);
  }

  @Deprecated
  public void setYear(int year) {
    setLocal(0, year);
  }

  @Deprecated
  public int getMonth() {
    return (int) local()[1];
  }

  @Deprecated
  public void setMonth(int month) {
    setLocal(1, month);
  }

  @Deprecated
  public int getDate() {
    return (int) local()[2];
  }

  @Deprecated
  public void setDate(int date) {
    setLocal(2, date);
  }

  @Deprecated
  public int getDay() {
    return (int) local()[4];
  }

  @Deprecated
  public int getHours() {
    return (int) (local()[5] / 3600000);
  }

  @Deprecated
  public void setHours(int hours) {
    setLocal(3, hours);
  }

  @Deprecated
  public int getMinutes() {
    return (int) (local()[5] / 60000 % 60);
  }

  @Deprecated
  public void setMinutes(int minutes) {
    setLocal(4, minutes);
  }

  @Deprecated
  public int getSeconds() {
    return (int) (local()[5] / 1000 % 60);
  }

  @Deprecated
  public void setSeconds(int seconds) {
    setLocal(5, seconds);
  }

  /** Minutes to add to local time to get UTC at this instant. */
  @Deprecated
  public int getTimezoneOffset() {
    return -TimeZone.defaultRef().getOffset(fastTime) / 60000;
  }

  private static void two(StringBuilder sb, long v) {
    sb.append((char) ('0' + v / 10)).append((char) ('0' + v % 10));
  }

  private static void time(StringBuilder sb, long millisOfDay) {
    two(sb, millisOfDay / 3600000);
    sb.append(':');
    two(sb, millisOfDay / 60000 % 60);
    sb.append(':');
    two(sb, millisOfDay / 1000 % 60);
  }

  /** "EEE MMM dd HH:mm:ss zzz yyyy" in the default zone: "Mon Dec 28 23:59:59 UTC 2026". */
  @Override
  public String toString() {
    long[] f = local();
    TimeZone zone = TimeZone.defaultRef();
    StringBuilder sb = new StringBuilder(28);
    sb.append(DAYS[(int) f[4]]).append(' ').append(MONTHS[(int) f[1]]).append(' ');
    two(sb, f[2]);
    sb.append(' ');
    time(sb, f[5]);
    sb.append(' ').append(zone.getDisplayName(zone.inDaylightTime(this), TimeZone.SHORT));
    sb.append(' ').append(f[0] <= 0 ? 1 - f[0] : f[0]);
    return sb.toString();
  }

  /** "d MMM yyyy HH:mm:ss GMT": "28 Dec 2026 23:59:59 GMT". */
  @Deprecated
  public String toGMTString() {
    long ofDay = Math.floorMod(fastTime, 86400000L);
    // The calendar is chosen by the default zone's local time, as java chooses it.
    boolean julian = fastTime
        < GregorianDays.CUTOVER_DAY * 86400000L - TimeZone.defaultRef().getOffset(fastTime);
    long[] f = GregorianDays.fields(Math.floorDiv(fastTime, 86400000L), julian);
    StringBuilder sb = new StringBuilder(24);
    sb.append(f[2]).append(' ').append(MONTHS[(int) f[1]]).append(' ');
    sb.append(f[0] <= 0 ? 1 - f[0] : f[0]).append(' ');
    time(sb, ofDay);
    return sb.append(" GMT").toString();
  }
}
