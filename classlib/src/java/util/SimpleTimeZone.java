package java.util;

/**
 * A zone of one raw offset and at most one yearly pair of daylight saving rules on the default
 * calendar (Julian before 15 October 1582). A rule is a month and a day (a day of the month, the
 * n-th or last weekday of the month, or the weekday on or after or on or before a day), and a
 * time of day read as wall time, standard time or UTC.
 */
public class SimpleTimeZone extends TimeZone {
  private static final long serialVersionUID = -403250971215465050L;

  /** The rule's time is wall-clock time: standard time for the start, daylight for the end. */
  public static final int WALL_TIME = 0;
  /** The rule's time is local standard time. */
  public static final int STANDARD_TIME = 1;
  /** The rule's time is UTC. */
  public static final int UTC_TIME = 2;

  private static final int DOM_MODE = 1;
  private static final int DOW_IN_MONTH_MODE = 2;
  private static final int DOW_GE_DOM_MODE = 3;
  private static final int DOW_LE_DOM_MODE = 4;
  // The longest month lengths a rule's day may name (February's 28: a rule holds every year).
  private static final int[] RULE_MONTH_LENGTH = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

  private int rawOffset;
  private int dstSavings = 3600000;
  private boolean useDaylight;
  private int startYear;
  private int startMode;
  private int startMonth;
  private int startDay;
  private int startDayOfWeek;
  private int startTime;
  private int startTimeMode;
  private int endMode;
  private int endMonth;
  private int endDay;
  private int endDayOfWeek;
  private int endTime;
  private int endTimeMode;

  public SimpleTimeZone(int rawOffset, String ID) {
    this.rawOffset = rawOffset;
    setID(ID);
  }

  public SimpleTimeZone(int rawOffset, String ID, int startMonth, int startDay,
      int startDayOfWeek, int startTime, int endMonth, int endDay, int endDayOfWeek,
      int endTime) {
    this(rawOffset, ID, startMonth, startDay, startDayOfWeek, startTime, WALL_TIME, endMonth,
        endDay, endDayOfWeek, endTime, WALL_TIME, 3600000);
  }

  public SimpleTimeZone(int rawOffset, String ID, int startMonth, int startDay,
      int startDayOfWeek, int startTime, int endMonth, int endDay, int endDayOfWeek,
      int endTime, int dstSavings) {
    this(rawOffset, ID, startMonth, startDay, startDayOfWeek, startTime, WALL_TIME, endMonth,
        endDay, endDayOfWeek, endTime, WALL_TIME, dstSavings);
  }

  public SimpleTimeZone(int rawOffset, String ID, int startMonth, int startDay,
      int startDayOfWeek, int startTime, int startTimeMode, int endMonth, int endDay,
      int endDayOfWeek, int endTime, int endTimeMode, int dstSavings) {
    setID(ID);
    this.rawOffset = rawOffset;
    this.startMonth = startMonth;
    this.startDay = startDay;
    this.startDayOfWeek = startDayOfWeek;
    this.startTime = startTime;
    this.startTimeMode = startTimeMode;
    this.endMonth = endMonth;
    this.endDay = endDay;
    this.endDayOfWeek = endDayOfWeek;
    this.endTime = endTime;
    this.endTimeMode = endTimeMode;
    checkSavings(dstSavings);
    this.dstSavings = dstSavings;
    decodeStart();
    decodeEnd();
  }

  private static void checkSavings(int savings) {
    if (savings <= 0) {
      throw new IllegalArgumentException("Illegal daylight saving value: " + savings);
    }
  }

  public void setStartYear(int year) {
    startYear = year;
  }

  public void setStartRule(int startMonth, int startDay, int startDayOfWeek, int startTime) {
    this.startMonth = startMonth;
    this.startDay = startDay;
    this.startDayOfWeek = startDayOfWeek;
    this.startTime = startTime;
    this.startTimeMode = WALL_TIME;
    decodeStart();
  }

  public void setStartRule(int startMonth, int startDay, int startTime) {
    setStartRule(startMonth, startDay, 0, startTime);
  }

  public void setStartRule(int startMonth, int startDay, int startDayOfWeek, int startTime,
      boolean after) {
    if (after) {
      setStartRule(startMonth, startDay, -startDayOfWeek, startTime);
    } else {
      setStartRule(startMonth, -startDay, -startDayOfWeek, startTime);
    }
  }

  public void setEndRule(int endMonth, int endDay, int endDayOfWeek, int endTime) {
    this.endMonth = endMonth;
    this.endDay = endDay;
    this.endDayOfWeek = endDayOfWeek;
    this.endTime = endTime;
    this.endTimeMode = WALL_TIME;
    decodeEnd();
  }

  public void setEndRule(int endMonth, int endDay, int endTime) {
    setEndRule(endMonth, endDay, 0, endTime);
  }

  public void setEndRule(int endMonth, int endDay, int endDayOfWeek, int endTime,
      boolean after) {
    if (after) {
      setEndRule(endMonth, endDay, -endDayOfWeek, endTime);
    } else {
      setEndRule(endMonth, -endDay, -endDayOfWeek, endTime);
    }
  }

  /** A rule's {mode, day, day of week} from the constructor's or setter's form, checked. */
  private static int[] decode(String which, int month, int day, int dayOfWeek, int time) {
    if (month < 0 || month > 11) {
      throw new IllegalArgumentException("Illegal " + which + " month " + month);
    }
    if (time < 0 || time > 86400000) {
      throw new IllegalArgumentException("Illegal " + which + " time " + time);
    }
    int mode;
    if (dayOfWeek == 0) {
      mode = DOM_MODE;
    } else {
      if (dayOfWeek > 0) {
        mode = DOW_IN_MONTH_MODE;
      } else {
        dayOfWeek = -dayOfWeek;
        if (day > 0) {
          mode = DOW_GE_DOM_MODE;
        } else {
          day = -day;
          mode = DOW_LE_DOM_MODE;
        }
      }
      if (dayOfWeek > 7) {
        throw new IllegalArgumentException("Illegal " + which + " day of week " + dayOfWeek);
      }
    }
    if (mode == DOW_IN_MONTH_MODE) {
      if (day < -5 || day > 5) {
        throw new IllegalArgumentException("Illegal " + which + " day of week in month " + day);
      }
    } else if (day < 1 || day > RULE_MONTH_LENGTH[month]) {
      throw new IllegalArgumentException("Illegal " + which + " day " + day);
    }
    return new int[] {mode, day, dayOfWeek};
  }

  private void decodeStart() {
    useDaylight = startDay != 0 && endDay != 0;
    if (startDay != 0) {
      int[] r = decode("start", startMonth, startDay, startDayOfWeek, startTime);
      startMode = r[0];
      startDay = r[1];
      startDayOfWeek = r[2];
    }
  }

  private void decodeEnd() {
    useDaylight = startDay != 0 && endDay != 0;
    if (endDay != 0) {
      int[] r = decode("end", endMonth, endDay, endDayOfWeek, endTime);
      endMode = r[0];
      endDay = r[1];
      endDayOfWeek = r[2];
    }
  }

  /** The day (from 1970-01-01) a rule names in a year. */
  private static long ruleDay(long year, int mode, int month, int day, int dayOfWeek) {
    switch (mode) {
      case DOM_MODE:
        return GregorianDays.dayOf(year, month + 1, day);
      case DOW_IN_MONTH_MODE:
        if (day > 0) {
          long first = GregorianDays.dayOf(year, month + 1, 1);
          return first + Math.floorMod(dayOfWeek - weekday(first), 7) + (day - 1) * 7L;
        } else {
          long last = GregorianDays.dayOf(year, month + 1,
              GregorianDays.monthLength(year, month));
          return last - Math.floorMod(weekday(last) - dayOfWeek, 7) + (day + 1) * 7L;
        }
      case DOW_GE_DOM_MODE: {
        long from = GregorianDays.dayOf(year, month + 1, day);
        return from + Math.floorMod(dayOfWeek - weekday(from), 7);
      }
      default: {
        long to = GregorianDays.dayOf(year, month + 1, day);
        return to - Math.floorMod(weekday(to) - dayOfWeek, 7);
      }
    }
  }

  /** Calendar's day of week of a day: 1 is Sunday. */
  private static int weekday(long day) {
    return (int) Math.floorMod(day + 4, 7L) + 1;
  }

  /**
   * The instant (UTC) a rule's change happens in a year. A time mode other than the three (the
   * constructor takes any, as java's does) reads as standard time.
   */
  private long ruleInstant(long year, boolean start) {
    long day = start ? ruleDay(year, startMode, startMonth, startDay, startDayOfWeek)
        : ruleDay(year, endMode, endMonth, endDay, endDayOfWeek);
    int time = start ? startTime : endTime;
    int mode = start ? startTimeMode : endTimeMode;
    long local = day * 86400000L + time;
    if (mode == UTC_TIME) {
      return local;
    }
    if (mode == WALL_TIME && !start) {
      return local - rawOffset - dstSavings;
    }
    return local - rawOffset;
  }

  /** Whether daylight time is in effect at the instant. */
  private boolean daylightAt(long date) {
    if (!useDaylight) {
      return false;
    }
    long standard = date + rawOffset;
    long year = GregorianDays.fields(Math.floorDiv(standard, 86400000L))[0];
    if (year < startYear) {
      return false;
    }
    long begins = ruleInstant(year, true);
    long ends = ruleInstant(year, false);
    if (begins < ends) {
      return date >= begins && date < ends;
    }
    return date >= begins || date < ends;
  }

  @Override
  public int getOffset(long date) {
    return daylightAt(date) ? rawOffset + dstSavings : rawOffset;
  }

  @Override
  public int getOffset(int era, int year, int month, int day, int dayOfWeek, int millis) {
    if (era != GregorianDays.AD && era != GregorianDays.BC) {
      throw new IllegalArgumentException("Illegal era " + era);
    }
    long y = era == GregorianDays.BC ? 1 - (long) year : year;
    if (month < 0 || month > 11 || day < 1 || day > GregorianDays.monthLength(y, month)
        || dayOfWeek < 1 || dayOfWeek > 7 || millis < 0 || millis >= 86400000) {
      throw new IllegalArgumentException();
    }
    if (!useDaylight || era == GregorianDays.BC || year < startYear) {
      return rawOffset;
    }
    long local = GregorianDays.dayOf(y, month + 1, day) * 86400000L + millis;
    return getOffset(local - rawOffset);
  }

  @Override
  public int getRawOffset() {
    return rawOffset;
  }

  @Override
  public void setRawOffset(int offsetMillis) {
    rawOffset = offsetMillis;
  }

  public void setDSTSavings(int millisSavedDuringDST) {
    checkSavings(millisSavedDuringDST);
    dstSavings = millisSavedDuringDST;
  }

  @Override
  public int getDSTSavings() {
    return useDaylight ? dstSavings : 0;
  }

  @Override
  public boolean useDaylightTime() {
    return useDaylight;
  }

  @Override
  public boolean observesDaylightTime() {
    return useDaylightTime();
  }

  @Override
  public boolean inDaylightTime(Date date) {
    return daylightAt(date.getTime());
  }

  @Override
  public Object clone() {
    return super.clone();
  }

  @Override
  public synchronized int hashCode() {
    return startMonth ^ startDay ^ startDayOfWeek ^ startTime ^ endMonth ^ endDay
        ^ endDayOfWeek ^ endTime ^ rawOffset;
  }

  @Override
  public boolean equals(Object obj) {
    if (this == obj) {
      return true;
    }
    if (!(obj instanceof SimpleTimeZone)) {
      return false;
    }
    SimpleTimeZone that = (SimpleTimeZone) obj;
    return getID().equals(that.getID()) && hasSameRules(that);
  }

  @Override
  public boolean hasSameRules(TimeZone other) {
    if (this == other) {
      return true;
    }
    if (!(other instanceof SimpleTimeZone)) {
      return false;
    }
    SimpleTimeZone that = (SimpleTimeZone) other;
    return rawOffset == that.rawOffset && useDaylight == that.useDaylight
        && (!useDaylight || (dstSavings == that.dstSavings && startMode == that.startMode
            && startMonth == that.startMonth && startDay == that.startDay
            && startDayOfWeek == that.startDayOfWeek && startTime == that.startTime
            && startTimeMode == that.startTimeMode && endMode == that.endMode
            && endMonth == that.endMonth && endDay == that.endDay
            && endDayOfWeek == that.endDayOfWeek && endTime == that.endTime
            && endTimeMode == that.endTimeMode && startYear == that.startYear));
  }

  @Override
  public String toString() {
    return getClass().getName() + "[id=" + getID() + ",offset=" + rawOffset + ",dstSavings="
        + dstSavings + ",useDaylight=" + useDaylight + ",startYear=" + startYear
        + ",startMode=" + startMode + ",startMonth=" + startMonth + ",startDay=" + startDay
        + ",startDayOfWeek=" + startDayOfWeek + ",startTime=" + startTime
        + ",startTimeMode=" + startTimeMode + ",endMode=" + endMode + ",endMonth=" + endMonth
        + ",endDay=" + endDay + ",endDayOfWeek=" + endDayOfWeek + ",endTime=" + endTime
        + ",endTimeMode=" + endTimeMode + ']';
  }
}
