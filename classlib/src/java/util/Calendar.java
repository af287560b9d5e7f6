package java.util;

import com.corvantis.vex.data.locale.CalendarNames;
import java.io.Serializable;

/**
 * An instant seen through calendar fields (year, month, day, hour, ...) in a time zone. Fields set
 * by the caller are kept with a stamp that orders them; the time is computed from the most
 * recently set group of fields when it is asked for, and every field is recomputed from the time.
 */
public abstract class Calendar implements Serializable, Cloneable, Comparable<Calendar> {
  private static final long serialVersionUID = -1807547505821590642L;

  public static final int ERA = 0;
  public static final int YEAR = 1;
  public static final int MONTH = 2;
  public static final int WEEK_OF_YEAR = 3;
  public static final int WEEK_OF_MONTH = 4;
  public static final int DATE = 5;
  public static final int DAY_OF_MONTH = 5;
  public static final int DAY_OF_YEAR = 6;
  public static final int DAY_OF_WEEK = 7;
  public static final int DAY_OF_WEEK_IN_MONTH = 8;
  public static final int AM_PM = 9;
  public static final int HOUR = 10;
  public static final int HOUR_OF_DAY = 11;
  public static final int MINUTE = 12;
  public static final int SECOND = 13;
  public static final int MILLISECOND = 14;
  public static final int ZONE_OFFSET = 15;
  public static final int DST_OFFSET = 16;
  public static final int FIELD_COUNT = 17;
  public static final int SUNDAY = 1;
  public static final int MONDAY = 2;
  public static final int TUESDAY = 3;
  public static final int WEDNESDAY = 4;
  public static final int THURSDAY = 5;
  public static final int FRIDAY = 6;
  public static final int SATURDAY = 7;
  public static final int JANUARY = 0;
  public static final int FEBRUARY = 1;
  public static final int MARCH = 2;
  public static final int APRIL = 3;
  public static final int MAY = 4;
  public static final int JUNE = 5;
  public static final int JULY = 6;
  public static final int AUGUST = 7;
  public static final int SEPTEMBER = 8;
  public static final int OCTOBER = 9;
  public static final int NOVEMBER = 10;
  public static final int DECEMBER = 11;
  public static final int UNDECIMBER = 12;
  public static final int AM = 0;
  public static final int PM = 1;
  public static final int ALL_STYLES = 0;
  public static final int SHORT = 1;
  public static final int LONG = 2;
  public static final int NARROW_FORMAT = 4;
  public static final int NARROW_STANDALONE = 32772;
  public static final int SHORT_FORMAT = 1;
  public static final int LONG_FORMAT = 2;
  public static final int SHORT_STANDALONE = 32769;
  public static final int LONG_STANDALONE = 32770;

  private static final int STANDALONE_MASK = 0x8000;

  static final String[] FIELD_NAMES = {"ERA", "YEAR", "MONTH", "WEEK_OF_YEAR", "WEEK_OF_MONTH",
      "DAY_OF_MONTH", "DAY_OF_YEAR", "DAY_OF_WEEK", "DAY_OF_WEEK_IN_MONTH", "AM_PM", "HOUR",
      "HOUR_OF_DAY", "MINUTE", "SECOND", "MILLISECOND", "ZONE_OFFSET", "DST_OFFSET"};

  /** Stamps: a field never set, one computed from the time, and the first stamp of a set. */
  static final int UNSET = 0;
  static final int COMPUTED = 1;
  static final int FIRST_USER_STAMP = 2;

  protected int[] fields;
  protected boolean[] isSet;
  protected long time;
  protected boolean isTimeSet;
  protected boolean areFieldsSet;

  /** Whether every field holds its value computed from the time. */
  transient boolean areAllFieldsSet;
  transient int[] stamp;
  transient int nextStamp = FIRST_USER_STAMP;

  private boolean lenient = true;
  private TimeZone zone;
  private int firstDayOfWeek;
  private int minimalDaysInFirstWeek;

  /** A calendar in the default zone and locale. */
  protected Calendar() {
    this(TimeZone.getDefault(), Locale.getDefault(Locale.Category.FORMAT));
  }

  protected Calendar(TimeZone zone, Locale aLocale) {
    fields = new int[FIELD_COUNT];
    isSet = new boolean[FIELD_COUNT];
    stamp = new int[FIELD_COUNT];
    this.zone = zone;
    int week = CalendarNames.weekData(aLocale == null ? Locale.ROOT : aLocale);
    firstDayOfWeek = week >> 4;
    minimalDaysInFirstWeek = week & 15;
  }

  public static Calendar getInstance() {
    return create(TimeZone.getDefault(), Locale.getDefault(Locale.Category.FORMAT));
  }

  public static Calendar getInstance(TimeZone zone) {
    return create(zone, Locale.getDefault(Locale.Category.FORMAT));
  }

  public static Calendar getInstance(Locale aLocale) {
    return create(TimeZone.getDefault(), aLocale);
  }

  public static Calendar getInstance(TimeZone zone, Locale aLocale) {
    return create(zone, aLocale);
  }

  private static Calendar create(TimeZone zone, Locale locale) {
    String type = locale.getUnicodeLocaleType("ca");
    if (type == null) {
      type = CalendarNames.calendarType(locale);
    }
    if (type.equals("buddhist") || type.equals("japanese")) {
      // The buddhist and japanese calendars are not carried yet.
      throw new UnsupportedOperationException("calendar type " + type);
    }
    GregorianCalendar cal = new GregorianCalendar(zone, locale);
    cal.setTimeInMillis(System.currentTimeMillis());
    return cal;
  }

  /** The locales of the carried locale data. */
  public static synchronized Locale[] getAvailableLocales() {
    return CalendarNames.locales();
  }

  protected abstract void computeTime();

  protected abstract void computeFields();

  public final Date getTime() {
    return new Date(getTimeInMillis());
  }

  public final void setTime(Date date) {
    setTimeInMillis(date.getTime());
  }

  public long getTimeInMillis() {
    if (!isTimeSet) {
      updateTime();
    }
    return time;
  }

  public void setTimeInMillis(long millis) {
    if (time == millis && isTimeSet && areFieldsSet && areAllFieldsSet) {
      return;
    }
    time = millis;
    isTimeSet = true;
    areFieldsSet = false;
    // The offsets come from the zone, not from an earlier set.
    stamp[ZONE_OFFSET] = COMPUTED;
    stamp[DST_OFFSET] = COMPUTED;
    computeFields();
    areAllFieldsSet = true;
    areFieldsSet = true;
  }

  public int get(int field) {
    complete();
    return internalGet(field);
  }

  protected final int internalGet(int field) {
    return fields[field];
  }

  final void internalSet(int field, int value) {
    fields[field] = value;
  }

  public void set(int field, int value) {
    if (areFieldsSet && !areAllFieldsSet) {
      computeFields();
      areAllFieldsSet = true;
    }
    fields[field] = value;
    stamp[field] = nextStamp++;
    isSet[field] = true;
    isTimeSet = false;
    areFieldsSet = false;
    if (nextStamp == Integer.MAX_VALUE) {
      renumberStamps();
    }
  }

  public final void set(int year, int month, int date) {
    set(YEAR, year);
    set(MONTH, month);
    set(DATE, date);
  }

  public final void set(int year, int month, int date, int hourOfDay, int minute) {
    set(year, month, date);
    set(HOUR_OF_DAY, hourOfDay);
    set(MINUTE, minute);
  }

  public final void set(int year, int month, int date, int hourOfDay, int minute, int second) {
    set(year, month, date, hourOfDay, minute);
    set(SECOND, second);
  }

  /** Keeps the order of the stamps of set fields while bringing them down. */
  private void renumberStamps() {
    int next = FIRST_USER_STAMP;
    for (int round = 0; round < FIELD_COUNT; round++) {
      int best = -1;
      for (int f = 0; f < FIELD_COUNT; f++) {
        if (stamp[f] >= next && (best < 0 || stamp[f] < stamp[best])) {
          best = f;
        }
      }
      if (best < 0) {
        break;
      }
      stamp[best] = next++;
    }
    nextStamp = next;
  }

  public final void clear() {
    for (int f = 0; f < FIELD_COUNT; f++) {
      fields[f] = 0;
      stamp[f] = UNSET;
      isSet[f] = false;
    }
    areAllFieldsSet = false;
    areFieldsSet = false;
    isTimeSet = false;
  }

  public final void clear(int field) {
    fields[field] = 0;
    stamp[field] = UNSET;
    isSet[field] = false;
    areAllFieldsSet = false;
    areFieldsSet = false;
    isTimeSet = false;
  }

  public final boolean isSet(int field) {
    return stamp[field] != UNSET;
  }

  /** Computes the time from the fields if needed, then every field from the time. */
  protected void complete() {
    if (!isTimeSet) {
      updateTime();
    }
    if (!areFieldsSet || !areAllFieldsSet) {
      computeFields();
      areAllFieldsSet = true;
      areFieldsSet = true;
    }
  }

  /** The time from the fields; the fields stay as set until one is asked for. */
  private void updateTime() {
    computeTime();
    isTimeSet = true;
    areFieldsSet = true;
    areAllFieldsSet = false;
  }

  /** Marks every field as computed from the time. */
  final void setFieldsComputed() {
    for (int f = 0; f < FIELD_COUNT; f++) {
      stamp[f] = COMPUTED;
      isSet[f] = true;
    }
    areFieldsSet = true;
    areAllFieldsSet = true;
  }

  public String getDisplayName(int field, int style, Locale locale) {
    checkDisplayArguments(field, style, locale, false);
    String[] names = CalendarNames.names(locale, field, style);
    if (names == null) {
      return null;
    }
    int value = get(field);
    if (field == DAY_OF_WEEK) {
      value--;
    }
    if (value < 0 || value >= names.length || names[value].isEmpty()) {
      return null;
    }
    return names[value];
  }

  public Map<String, Integer> getDisplayNames(int field, int style, Locale locale) {
    checkDisplayArguments(field, style, locale, true);
    complete();
    if (style == STANDALONE_MASK) {
      // Every stand-alone style: java answers the long ones.
      style = LONG_STANDALONE;
    }
    if (style == ALL_STYLES) {
      String[] all = CalendarNames.allStyles(locale, field);
      if (all == null) {
        return null;
      }
      Map<String, Integer> map = new HashMap<String, Integer>();
      for (int i = 0; i < all.length; i += 2) {
        map.put(all[i], Integer.valueOf(all[i + 1]));
      }
      return map;
    }
    String[] pairs = CalendarNames.map(locale, field, style);
    if (pairs == null) {
      return null;
    }
    Map<String, Integer> map = new HashMap<String, Integer>();
    for (int i = 0; i < pairs.length; i += 2) {
      map.put(pairs[i], Integer.valueOf(pairs[i + 1]));
    }
    return map;
  }

  private void checkDisplayArguments(int field, int style, Locale locale, boolean all) {
    int base = style & ~STANDALONE_MASK;
    boolean ok = base == SHORT || base == LONG || base == NARROW_FORMAT
        || (all && (style == ALL_STYLES || style == STANDALONE_MASK));
    if (field < 0 || field >= FIELD_COUNT || !ok) {
      throw new IllegalArgumentException();
    }
    if (locale == null) {
      throw new NullPointerException();
    }
  }

  public static Set<String> getAvailableCalendarTypes() {
    Set<String> types = new HashSet<String>();
    types.add("gregory");
    return Collections.unmodifiableSet(types);
  }

  public String getCalendarType() {
    return getClass().getName();
  }

  @Override
  public boolean equals(Object obj) {
    if (this == obj) {
      return true;
    }
    if (!(obj instanceof Calendar)) {
      return false;
    }
    Calendar that = (Calendar) obj;
    return getMillisOf(this) == getMillisOf(that) && lenient == that.lenient
        && firstDayOfWeek == that.firstDayOfWeek
        && minimalDaysInFirstWeek == that.minimalDaysInFirstWeek && zone.equals(that.zone);
  }

  @Override
  public int hashCode() {
    int otherHash = (lenient ? 1 : 0) | (firstDayOfWeek << 1) | (minimalDaysInFirstWeek << 4)
        | (zone.hashCode() << 7);
    long t = getMillisOf(this);
    return (int) t ^ (int) (t >> 32) ^ otherHash;
  }

  public boolean before(Object when) {
    return when instanceof Calendar && compareTo((Calendar) when) < 0;
  }

  public boolean after(Object when) {
    return when instanceof Calendar && compareTo((Calendar) when) > 0;
  }

  @Override
  public int compareTo(Calendar anotherCalendar) {
    return Long.compare(getMillisOf(this), getMillisOf(anotherCalendar));
  }

  /** The time of a calendar; one whose time is not yet valid is computed on a copy. */
  private static long getMillisOf(Calendar cal) {
    if (cal.isTimeSet) {
      return cal.time;
    }
    Calendar copy = (Calendar) cal.clone();
    copy.setLenient(true);
    return copy.getTimeInMillis();
  }

  public abstract void add(int field, int amount);

  public abstract void roll(int field, boolean up);

  public void roll(int field, int amount) {
    while (amount > 0) {
      roll(field, true);
      amount--;
    }
    while (amount < 0) {
      roll(field, false);
      amount++;
    }
  }

  public void setTimeZone(TimeZone value) {
    zone = value;
    areAllFieldsSet = false;
    areFieldsSet = false;
  }

  public TimeZone getTimeZone() {
    return zone;
  }

  /** The zone itself, for computations that must not copy it. */
  final TimeZone zone() {
    return zone;
  }

  public void setLenient(boolean lenient) {
    this.lenient = lenient;
  }

  public boolean isLenient() {
    return lenient;
  }

  public void setFirstDayOfWeek(int value) {
    if (firstDayOfWeek == value) {
      return;
    }
    firstDayOfWeek = value;
    invalidateWeekFields();
  }

  public int getFirstDayOfWeek() {
    return firstDayOfWeek;
  }

  public void setMinimalDaysInFirstWeek(int value) {
    if (minimalDaysInFirstWeek == value) {
      return;
    }
    minimalDaysInFirstWeek = value;
    invalidateWeekFields();
  }

  public int getMinimalDaysInFirstWeek() {
    return minimalDaysInFirstWeek;
  }

  /** Week fields computed from the time are recomputed; those the caller set stay. */
  private void invalidateWeekFields() {
    if (stamp[WEEK_OF_MONTH] != COMPUTED && stamp[WEEK_OF_YEAR] != COMPUTED) {
      return;
    }
    Calendar copy = (Calendar) clone();
    copy.setLenient(true);
    copy.clear(WEEK_OF_MONTH);
    copy.clear(WEEK_OF_YEAR);
    if (stamp[WEEK_OF_MONTH] == COMPUTED) {
      int v = copy.get(WEEK_OF_MONTH);
      if (fields[WEEK_OF_MONTH] != v) {
        fields[WEEK_OF_MONTH] = v;
      }
    }
    if (stamp[WEEK_OF_YEAR] == COMPUTED) {
      int v = copy.get(WEEK_OF_YEAR);
      if (fields[WEEK_OF_YEAR] != v) {
        fields[WEEK_OF_YEAR] = v;
      }
    }
  }

  public boolean isWeekDateSupported() {
    return false;
  }

  public int getWeekYear() {
    throw new UnsupportedOperationException();
  }

  public void setWeekDate(int weekYear, int weekOfYear, int dayOfWeek) {
    throw new UnsupportedOperationException();
  }

  public int getWeeksInWeekYear() {
    throw new UnsupportedOperationException();
  }

  public abstract int getMinimum(int field);

  public abstract int getMaximum(int field);

  public abstract int getGreatestMinimum(int field);

  public abstract int getLeastMaximum(int field);

  /** The smallest value the field takes over the calendar's dates near its time. */
  public int getActualMinimum(int field) {
    int fieldValue = getGreatestMinimum(field);
    int endValue = getMinimum(field);
    if (fieldValue == endValue) {
      return fieldValue;
    }
    Calendar work = (Calendar) clone();
    work.setLenient(true);
    int result = fieldValue;
    do {
      work.set(field, fieldValue);
      if (work.get(field) != fieldValue) {
        break;
      }
      result = fieldValue;
      fieldValue--;
    } while (fieldValue >= endValue);
    return result;
  }

  /** The largest value the field takes over the calendar's dates near its time. */
  public int getActualMaximum(int field) {
    int fieldValue = getLeastMaximum(field);
    int endValue = getMaximum(field);
    if (fieldValue == endValue) {
      return fieldValue;
    }
    Calendar work = (Calendar) clone();
    work.setLenient(true);
    if (field == WEEK_OF_YEAR || field == WEEK_OF_MONTH) {
      work.set(DAY_OF_WEEK, firstDayOfWeek);
    }
    int result = fieldValue;
    do {
      work.set(field, fieldValue);
      if (work.get(field) != fieldValue) {
        break;
      }
      result = fieldValue;
      fieldValue++;
    } while (fieldValue <= endValue);
    return result;
  }

  @Override
  public Object clone() {
    try {
      Calendar other = (Calendar) super.clone();
      other.fields = fields.clone();
      other.isSet = isSet.clone();
      other.stamp = stamp.clone();
      other.zone = (TimeZone) zone.clone();
      return other;
    } catch (CloneNotSupportedException e) {
      throw new InternalError(e);
    }
  }

  @Override
  public String toString() {
    StringBuilder sb = new StringBuilder(800);
    sb.append(getClass().getName()).append('[');
    sb.append("time=");
    if (isTimeSet) {
      sb.append(time);
    } else {
      sb.append('?');
    }
    sb.append(",areFieldsSet=").append(areFieldsSet);
    sb.append(",areAllFieldsSet=").append(areAllFieldsSet);
    sb.append(",lenient=").append(lenient);
    sb.append(",zone=").append(zone);
    sb.append(",firstDayOfWeek=").append(firstDayOfWeek);
    sb.append(",minimalDaysInFirstWeek=").append(minimalDaysInFirstWeek);
    for (int f = 0; f < FIELD_COUNT; f++) {
      sb.append(',').append(FIELD_NAMES[f]).append('=');
      if (isSet(f)) {
        sb.append(fields[f]);
      } else {
        sb.append('?');
      }
    }
    sb.append(']');
    return sb.toString();
  }

  /** Builds a calendar from an instant or from fields, as a calendar's setters would. */
  public static class Builder {
    private static final int NONE = 0;
    private static final int INSTANT = 1;
    private static final int FIELDS = 2;
    private static final int WEEK_YEAR = FIELD_COUNT;

    private long instant;
    private int[] values;
    private int[] order;
    private int count;
    private int mode = NONE;
    private boolean lenient = true;
    private TimeZone zone;
    private String type;
    private Locale locale;
    private int firstDayOfWeek;
    private int minimalDaysInFirstWeek;

    public Builder() {}

    public Builder setInstant(long instant) {
      if (mode == FIELDS) {
        throw new IllegalStateException();
      }
      this.instant = instant;
      mode = INSTANT;
      return this;
    }

    public Builder setInstant(Date instant) {
      return setInstant(instant.getTime());
    }

    public Builder set(int field, int value) {
      if (field < 0 || field >= FIELD_COUNT) {
        throw new IllegalArgumentException("field is invalid");
      }
      if (mode == INSTANT) {
        throw new IllegalStateException("instant has been set");
      }
      put(field, value);
      return this;
    }

    private void put(int field, int value) {
      if (values == null) {
        values = new int[FIELD_COUNT + 1];
        order = new int[(FIELD_COUNT + 1) * 4];
      }
      values[field] = value;
      if (count == order.length) {
        order = Arrays.copyOf(order, count * 2);
      }
      order[count++] = field;
      mode = FIELDS;
    }

    public Builder setFields(int... fieldValuePairs) {
      int n = fieldValuePairs.length;
      if (n % 2 != 0) {
        throw new IllegalArgumentException();
      }
      if (mode == INSTANT) {
        throw new IllegalStateException("instant has been set");
      }
      for (int i = 0; i < n; i += 2) {
        int field = fieldValuePairs[i];
        if (field < 0 || field >= FIELD_COUNT) {
          throw new IllegalArgumentException("field is invalid");
        }
      }
      for (int i = 0; i < n; i += 2) {
        put(fieldValuePairs[i], fieldValuePairs[i + 1]);
      }
      return this;
    }

    public Builder setDate(int year, int month, int dayOfMonth) {
      return setFields(YEAR, year, MONTH, month, DAY_OF_MONTH, dayOfMonth);
    }

    public Builder setTimeOfDay(int hourOfDay, int minute, int second) {
      return setTimeOfDay(hourOfDay, minute, second, 0);
    }

    public Builder setTimeOfDay(int hourOfDay, int minute, int second, int millis) {
      return setFields(HOUR_OF_DAY, hourOfDay, MINUTE, minute, SECOND, second, MILLISECOND,
          millis);
    }

    public Builder setWeekDate(int weekYear, int weekOfYear, int dayOfWeek) {
      if (mode == INSTANT) {
        throw new IllegalStateException("instant has been set");
      }
      put(WEEK_YEAR, weekYear);
      put(WEEK_OF_YEAR, weekOfYear);
      put(DAY_OF_WEEK, dayOfWeek);
      return this;
    }

    public Builder setTimeZone(TimeZone zone) {
      if (zone == null) {
        throw new NullPointerException();
      }
      this.zone = zone;
      return this;
    }

    public Builder setLenient(boolean lenient) {
      this.lenient = lenient;
      return this;
    }

    public Builder setCalendarType(String type) {
      if (type.equals("gregorian")) {
        type = "gregory";
      }
      if (!type.equals("iso8601") && !Calendar.getAvailableCalendarTypes().contains(type)) {
        throw new IllegalArgumentException("unknown calendar type: " + type);
      }
      if (this.type == null) {
        this.type = type;
      } else if (!this.type.equals(type)) {
        throw new IllegalStateException("calendar type override");
      }
      return this;
    }

    public Builder setLocale(Locale locale) {
      if (locale == null) {
        throw new NullPointerException();
      }
      this.locale = locale;
      return this;
    }

    public Builder setWeekDefinition(int firstDayOfWeek, int minimalDaysInFirstWeek) {
      if (firstDayOfWeek < SUNDAY || firstDayOfWeek > SATURDAY || minimalDaysInFirstWeek < 1
          || minimalDaysInFirstWeek > 7) {
        throw new IllegalArgumentException();
      }
      this.firstDayOfWeek = firstDayOfWeek;
      this.minimalDaysInFirstWeek = minimalDaysInFirstWeek;
      return this;
    }

    public Calendar build() {
      if (locale == null) {
        locale = Locale.getDefault();
      }
      if (zone == null) {
        zone = TimeZone.getDefault();
      }
      if (type == null) {
        type = locale.getUnicodeLocaleType("ca");
        if (type == null) {
          type = CalendarNames.calendarType(locale);
        }
        if (type.equals("gregorian")) {
          type = "gregory";
        }
      }
      if (!"gregory".equals(type) && !"iso8601".equals(type)) {
        throw new IllegalArgumentException("unknown calendar type: " + type);
      }
      GregorianCalendar cal = new GregorianCalendar(zone, locale, true);
      cal.setLenient(lenient);
      if ("iso8601".equals(type)) {
        // ISO 8601: the proleptic Gregorian calendar, weeks from Monday with four days in week 1.
        cal.setGregorianChange(new Date(Long.MIN_VALUE));
        cal.setFirstDayOfWeek(MONDAY);
        cal.setMinimalDaysInFirstWeek(4);
      }
      if (firstDayOfWeek != 0) {
        cal.setFirstDayOfWeek(firstDayOfWeek);
        cal.setMinimalDaysInFirstWeek(minimalDaysInFirstWeek);
      }
      if (mode == INSTANT) {
        cal.setTimeInMillis(instant);
        cal.complete();
        return cal;
      }
      cal.clear();
      if (mode == FIELDS) {
        boolean weekDate = false;
        for (int i = 0; i < count; i++) {
          int field = order[i];
          if (field == WEEK_YEAR) {
            weekDate = true;
          } else {
            cal.set(field, values[field]);
          }
        }
        if (weekDate && cal.isSet(WEEK_OF_YEAR) && cal.isSet(DAY_OF_WEEK)) {
          cal.setWeekDate(values[WEEK_YEAR], cal.internalGet(WEEK_OF_YEAR),
              cal.internalGet(DAY_OF_WEEK));
        }
      }
      cal.complete();
      return cal;
    }
  }
}
