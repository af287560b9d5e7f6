package java.util;

import com.corvantis.vex.data.zone.CompiledZone;

/**
 * A zone of the compiled tz data, or a fixed "GMT+hh:mm" custom zone. setRawOffset moves every
 * offset of the zone by the change.
 */
final class CompiledTimeZone extends TimeZone {
  private static final long serialVersionUID = 1L;

  private final CompiledZone zone; // null for a custom zone
  private int shift; // setRawOffset's change, in milliseconds
  private final int fixedOffset;
  private final boolean negative; // a custom id's sign, kept for "GMT-00:00"
  private final String customId; // the id a custom zone was made with

  private CompiledTimeZone(String id, CompiledZone zone, int fixedOffset, boolean negative) {
    this.zone = zone;
    this.fixedOffset = fixedOffset;
    this.negative = negative;
    this.customId = zone == null ? id : null;
    setID(id);
  }

  /** The compiled zone with this id, or null. */
  static CompiledTimeZone of(String id) {
    CompiledZone zone = CompiledZone.forId(id);
    return zone == null ? null : new CompiledTimeZone(id, zone, 0, false);
  }

  /** A custom zone for "GMT[+-]h[h][[:]mm]", or null. Hours to 23, minutes to 59. */
  static CompiledTimeZone custom(String id) {
    if (!id.startsWith("GMT") || id.length() < 5) {
      return null;
    }
    char sign = id.charAt(3);
    if (sign != '+' && sign != '-') {
      return null;
    }
    String rest = id.substring(4);
    int colon = rest.indexOf(':');
    int hours;
    int minutes;
    if (colon >= 0) {
      if (colon < 1 || colon > 2 || rest.length() - colon - 1 != 2) {
        return null;
      }
      hours = digits(rest, 0, colon);
      minutes = digits(rest, colon + 1, rest.length());
    } else if (rest.length() <= 2) {
      hours = digits(rest, 0, rest.length());
      minutes = 0;
    } else if (rest.length() <= 4) {
      hours = digits(rest, 0, rest.length() - 2);
      minutes = digits(rest, rest.length() - 2, rest.length());
    } else {
      return null;
    }
    if (hours < 0 || minutes < 0 || hours > 23 || minutes > 59) {
      return null;
    }
    int offset = (hours * 60 + minutes) * 60000;
    boolean negative = sign == '-';
    return new CompiledTimeZone(gmtText(offset, negative), null, negative ? -offset : offset,
        negative);
  }

  private static int digits(String s, int from, int to) {
    int v = 0;
    for (int i = from; i < to; i++) {
      char c = s.charAt(i);
      if (c < '0' || c > '9') {
        return -1;
      }
      v = v * 10 + (c - '0');
    }
    return v;
  }

  @Override
  public String getDisplayName(boolean daylight, int style) {
    if (zone != null || (style != SHORT && style != LONG)) {
      return super.getDisplayName(daylight, style);
    }
    if (!getID().equals(customId)) {
      return super.getDisplayName(daylight, style);
    }
    int offset = getRawOffset();
    return gmtText(offset, offset < 0 || (offset == 0 && negative));
  }

  @Override
  public int getOffset(long date) {
    if (zone == null) {
      return fixedOffset + shift;
    }
    return zone.rawAt(date) + zone.saveAt(date) + shift;
  }

  /** The raw (standard) offset in force at the instant. */
  int rawOffsetAt(long date) {
    if (zone == null) {
      return fixedOffset + shift;
    }
    return zone.rawAt(date) + shift;
  }

  @Override
  public int getOffset(int era, int year, int month, int day, int dayOfWeek, int millis) {
    if ((era != GregorianDays.BC && era != GregorianDays.AD) || month < 0 || month > 11
        || day < 1 || day > GregorianDays.monthLength(era == GregorianDays.BC ? 1 - year : year,
            month) || dayOfWeek < 1 || dayOfWeek > 7 || millis < 0 || millis >= 86400000) {
      throw new IllegalArgumentException();
    }
    long y = era == GregorianDays.BC ? 1 - (long) year : year;
    long local = GregorianDays.dayOf(y, month + 1, day) * 86400000L + millis;
    return getOffset(local - getRawOffset());
  }

  @Override
  public void setRawOffset(int offsetMillis) {
    shift = offsetMillis - (zone == null ? fixedOffset : zone.rawOffset);
  }

  @Override
  public int getRawOffset() {
    return (zone == null ? fixedOffset : zone.rawOffset) + shift;
  }

  @Override
  public boolean useDaylightTime() {
    return zone != null && zone.hasRulesForEver();
  }

  @Override
  public int getDSTSavings() {
    return zone == null ? 0 : zone.ruleSave();
  }

  @Override
  public boolean inDaylightTime(Date date) {
    return zone != null && zone.saveAt(date.getTime()) != 0;
  }

  @Override
  public boolean hasSameRules(TimeZone other) {
    if (!(other instanceof CompiledTimeZone)) {
      return super.hasSameRules(other);
    }
    CompiledTimeZone o = (CompiledTimeZone) other;
    if (zone == null || o.zone == null) {
      return zone == o.zone && getRawOffset() == o.getRawOffset();
    }
    return shift == o.shift && zone.sameRules(o.zone);
  }

  @Override
  public boolean equals(Object other) {
    if (!(other instanceof CompiledTimeZone)) {
      return false;
    }
    CompiledTimeZone o = (CompiledTimeZone) other;
    return getID().equals(o.getID()) && hasSameRules(o);
  }

  @Override
  public int hashCode() {
    return getID().hashCode() ^ getRawOffset();
  }
}
