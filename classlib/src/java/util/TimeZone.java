package java.util;

import com.corvantis.vex.data.zone.CompiledZone;
import java.io.Serializable;

/**
 * A time zone: an offset from UTC at every instant and its daylight saving. The zones of the tz
 * data are compiled into the class library (com.corvantis.vex.data.zone) and decoded per zone on
 * first use; ids of the form "GMT+hh:mm" name fixed offsets. The default zone is
 * {@code user.timezone}, else the system's (TZ, /etc/timezone, /etc/localtime), else "GMT".
 */
public abstract class TimeZone implements Serializable, Cloneable {
  private static final long serialVersionUID = 3581463369166924961L;

  /** The short form of a name, "PST". */
  public static final int SHORT = 0;
  /** The long form of a name, "Pacific Standard Time". */
  public static final int LONG = 1;

  private static TimeZone defaultZone;

  private String ID;

  public TimeZone() {}

  public abstract int getOffset(int era, int year, int month, int day, int dayOfWeek,
      int milliseconds);

  /** The offset from UTC at the instant, daylight saving included. */
  public int getOffset(long date) {
    if (inDaylightTime(new Date(date))) {
      return getRawOffset() + getDSTSavings();
    }
    return getRawOffset();
  }

  public abstract void setRawOffset(int offsetMillis);

  public abstract int getRawOffset();

  public String getID() {
    return ID;
  }

  public void setID(String ID) {
    if (ID == null) {
      throw new NullPointerException();
    }
    this.ID = ID;
  }

  /** The long standard-time name in the default locale. */
  public final String getDisplayName() {
    return getDisplayName(false, LONG);
  }

  /** The standard or daylight name, SHORT or LONG, in English. */
  public String getDisplayName(boolean daylight, int style) {
    if (style != SHORT && style != LONG) {
      throw new IllegalArgumentException("Illegal style: " + style);
    }
    String id = getID();
    if (id != null) {
      CompiledZone zone = CompiledZone.forId(id);
      String name = zone == null ? null : zone.name(daylight, style == LONG);
      if (name != null) {
        return name;
      }
    }
    int offset = getRawOffset();
    if (daylight) {
      offset += getDSTSavings();
    }
    return gmtText(offset, offset < 0);
  }

  /** "GMT+hh:mm" or "GMT-hh:mm" for an offset in milliseconds. */
  static String gmtText(int offsetMillis, boolean negative) {
    int minutes = Math.abs(offsetMillis) / 60000;
    StringBuilder sb = new StringBuilder("GMT");
    sb.append(negative ? '-' : '+');
    int h = minutes / 60;
    int m = minutes % 60;
    sb.append((char) ('0' + h / 10)).append((char) ('0' + h % 10)).append(':');
    sb.append((char) ('0' + m / 10)).append((char) ('0' + m % 10));
    return sb.toString();
  }

  /** The saving of daylight time: an hour if the zone uses daylight time, else 0. */
  public int getDSTSavings() {
    return useDaylightTime() ? 3600000 : 0;
  }

  public abstract boolean useDaylightTime();

  /** Whether the zone uses daylight time or is in it now. */
  public boolean observesDaylightTime() {
    return useDaylightTime() || inDaylightTime(new Date());
  }

  public abstract boolean inDaylightTime(Date date);

  /** The zone with this id, a "GMT+hh:mm" custom zone, else GMT. */
  public static synchronized TimeZone getTimeZone(String ID) {
    TimeZone zone = find(ID);
    return zone != null ? zone : CompiledTimeZone.of("GMT");
  }

  private static TimeZone find(String id) {
    if (id == null) {
      throw new NullPointerException();
    }
    TimeZone zone = CompiledTimeZone.of(id);
    return zone != null ? zone : CompiledTimeZone.custom(id);
  }

  /** The ids of the zones whose raw offset today is {@code rawOffset}, in order. */
  public static synchronized String[] getAvailableIDs(int rawOffset) {
    String[] all = CompiledZone.ids();
    int n = 0;
    for (String id : all) {
      CompiledZone zone = CompiledZone.forId(id);
      if (zone != null && zone.rawOffset == rawOffset) {
        all[n++] = id;
      }
    }
    return Arrays.copyOf(all, n);
  }

  /** Every zone id, in order. */
  public static synchronized String[] getAvailableIDs() {
    return CompiledZone.ids();
  }

  /** A copy of the default zone. */
  public static TimeZone getDefault() {
    return (TimeZone) defaultRef().clone();
  }

  /** The default zone itself, for the library's own readers. */
  static synchronized TimeZone defaultRef() {
    if (defaultZone == null) {
      String id = System.getProperty("user.timezone");
      if (id == null || id.isEmpty()) {
        id = systemZoneId();
      }
      TimeZone zone = find(id);
      if (zone == null) {
        // A name of no zone is the C library's standard offset, as on java.
        zone = find(systemGmtOffsetId());
        if (zone == null) {
          zone = CompiledTimeZone.of("GMT");
        }
        id = zone.getID();
      }
      System.setProperty("user.timezone", id);
      defaultZone = zone;
    }
    return defaultZone;
  }

  /** Sets the default zone; null restores the one the properties and the system name. */
  public static synchronized void setDefault(TimeZone zone) {
    defaultZone = zone == null ? null : (TimeZone) zone.clone();
  }

  /** Whether the other zone has the same raw offset and daylight rules. */
  public boolean hasSameRules(TimeZone other) {
    return other != null && getRawOffset() == other.getRawOffset()
        && useDaylightTime() == other.useDaylightTime();
  }

  @Override
  public Object clone() {
    try {
      return super.clone();
    } catch (CloneNotSupportedException e) {
      throw new InternalError(e);
    }
  }

  /** The system's zone id, as java chooses it when user.timezone is not set. */
  private static native String systemZoneId();

  /** "GMT" or "GMT[+-]hh:mm": the C library's standard offset of the system's zone. */
  private static native String systemGmtOffsetId();
}
