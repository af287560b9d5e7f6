package java.util;

/**
 * The calendar of most of the world: Julian before the cutover (by default 15 October 1582,
 * Gregorian, which followed 4 October 1582, Julian), Gregorian from it. Day numbers count from
 * 1970-01-01; the extended year of 1 BC is 0.
 */
public class GregorianCalendar extends Calendar {
  private static final long serialVersionUID = -8125100834729963327L;

  public static final int BC = 0;
  public static final int AD = 1;

  private static final long DAY = 86400000L;
  private static final long DEFAULT_CUTOVER = -12219292800000L;

  private static final int[] MIN = {0, 1, 0, 1, 0, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, -46800000, 0};
  private static final int[] LEAST_MAX = {1, 292269054, 11, 50, 3, 28, 355, 7, 3, 1, 11, 23, 59,
      59, 999, 50400000, 1200000};
  private static final int[] MAX = {1, 292278994, 11, 53, 6, 31, 366, 7, 6, 1, 11, 23, 59, 59,
      999, 50400000, 7200000};
  private static final int[] GREATEST_MIN = {0, 1, 0, 1, 0, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0,
      -46800000, 0};

  private long gregorianCutover = DEFAULT_CUTOVER;
  /** The first Gregorian day and its Gregorian year. */
  private transient long cutoverDay = Math.floorDiv(DEFAULT_CUTOVER, DAY);
  private transient int cutoverYear = 1582;

  public GregorianCalendar() {
    this(TimeZone.getDefault(), Locale.getDefault(Locale.Category.FORMAT));
  }

  public GregorianCalendar(TimeZone zone) {
    this(zone, Locale.getDefault(Locale.Category.FORMAT));
  }

  public GregorianCalendar(Locale aLocale) {
    this(TimeZone.getDefault(), aLocale);
  }

  public GregorianCalendar(TimeZone zone, Locale aLocale) {
    super(zone, aLocale);
    setTimeInMillis(System.currentTimeMillis());
  }

  public GregorianCalendar(int year, int month, int dayOfMonth) {
    this(year, month, dayOfMonth, 0, 0, 0, 0);
  }

  public GregorianCalendar(int year, int month, int dayOfMonth, int hourOfDay, int minute) {
    this(year, month, dayOfMonth, hourOfDay, minute, 0, 0);
  }

  public GregorianCalendar(int year, int month, int dayOfMonth, int hourOfDay, int minute,
      int second) {
    this(year, month, dayOfMonth, hourOfDay, minute, second, 0);
  }

  GregorianCalendar(int year, int month, int dayOfMonth, int hourOfDay, int minute, int second,
      int millis) {
    super(TimeZone.getDefault(), Locale.getDefault(Locale.Category.FORMAT));
    set(YEAR, year);
    set(MONTH, month);
    set(DAY_OF_MONTH, dayOfMonth);
    // The hour is set as HOUR_OF_DAY and also as HOUR and AM_PM, as java shows them.
    if (hourOfDay >= 12 && hourOfDay <= 23) {
      internalSetTimeOfDay(AM_PM, PM);
      internalSetTimeOfDay(HOUR, hourOfDay - 12);
    } else {
      internalSetTimeOfDay(AM_PM, AM);
      internalSetTimeOfDay(HOUR, hourOfDay);
    }
    set(HOUR_OF_DAY, hourOfDay);
    set(MINUTE, minute);
    set(SECOND, second);
    set(MILLISECOND, millis);
    if (millis == 0) {
      clear(MILLISECOND);
      isTimeSet = false;
    }
  }

  /** A calendar with no time yet, for Calendar.Builder. */
  GregorianCalendar(TimeZone zone, Locale locale, boolean unused) {
    super(zone, locale);
  }

  private void internalSetTimeOfDay(int field, int value) {
    internalSet(field, value);
    isSet[field] = true;
    stamp[field] = COMPUTED;
  }

  public void setGregorianChange(Date date) {
    long millis = date.getTime();
    if (millis == gregorianCutover) {
      return;
    }
    complete();
    gregorianCutover = millis;
    cutoverDay = Math.floorDiv(millis, DAY);
    cutoverYear = (int) gregorianFields(cutoverDay)[0];
    // The instant stays; its fields follow the new calendars.
    areFieldsSet = false;
    complete();
  }

  public final Date getGregorianChange() {
    return new Date(gregorianCutover);
  }

  public boolean isLeapYear(int year) {
    if ((year & 3) != 0) {
      return false;
    }
    if (year > cutoverYear) {
      return year % 100 != 0 || year % 400 == 0;
    }
    if (year < cutoverYear) {
      return true;
    }
    // The cutover year is Gregorian if the change came before its February ended.
    boolean gregorian = gregorianDay(year, 3, 1) > cutoverDay
        || gregorianDay(year, 3, 1) >= cutoverDay && julianDay(year, 3, 1) >= cutoverDay;
    return gregorian ? (year % 100 != 0 || year % 400 == 0) : true;
  }

  @Override
  public String getCalendarType() {
    return "gregory";
  }

  @Override
  public boolean equals(Object obj) {
    return obj instanceof GregorianCalendar && super.equals(obj)
        && gregorianCutover == ((GregorianCalendar) obj).gregorianCutover;
  }

  @Override
  public int hashCode() {
    return super.hashCode() ^ (int) gregorianCutover;
  }

  // ---- Day arithmetic ----

  /** Days from 1970-01-01 to a proleptic Gregorian date; month 1 is January. */
  static long gregorianDay(long y, int m, int d) {
    long yy = m <= 2 ? y - 1 : y;
    long era = Math.floorDiv(yy, 400L);
    long yoe = yy - era * 400;
    int mp = (m + 9) % 12;
    long doy = (153L * mp + 2) / 5 + d - 1;
    return era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy - 719468;
  }

  /** Days from 1970-01-01 to a proleptic Julian date; month 1 is January. */
  static long julianDay(long y, int m, int d) {
    long yy = m <= 2 ? y - 1 : y;
    long cycle = Math.floorDiv(yy, 4L);
    long yoc = yy - cycle * 4;
    int mp = (m + 9) % 12;
    long doy = (153L * mp + 2) / 5 + d - 1;
    return cycle * 1461 + yoc * 365 + doy - 719470;
  }

  /** {year, month (1-12), day} of a day on the proleptic Gregorian calendar. */
  static long[] gregorianFields(long days) {
    long z = days + 719468;
    long era = Math.floorDiv(z, 146097L);
    long doe = z - era * 146097;
    long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    long mp = (5 * doy + 2) / 153;
    long d = doy - (153 * mp + 2) / 5 + 1;
    long m = mp < 10 ? mp + 3 : mp - 9;
    long y = yoe + era * 400 + (m <= 2 ? 1 : 0);
    return new long[] {y, m, d};
  }

  /** {year, month (1-12), day} of a day on the proleptic Julian calendar. */
  static long[] julianFields(long days) {
    long z = days + 719470;
    long cycle = Math.floorDiv(z, 1461L);
    long doc = z - cycle * 1461;
    long yoc = Math.min(doc / 365, 3);
    long doy = doc - 365 * yoc;
    long mp = (5 * doy + 2) / 153;
    long d = doy - (153 * mp + 2) / 5 + 1;
    long m = mp < 10 ? mp + 3 : mp - 9;
    long y = yoc + cycle * 4 + (m <= 2 ? 1 : 0);
    return new long[] {y, m, d};
  }

  /** The day of a date on this calendar (Julian before the cutover); month 0 is January. */
  private long dayOf(long y, int month, int d) {
    long g = gregorianDay(y, month + 1, d);
    return g >= cutoverDay ? g : julianDay(y, month + 1, d);
  }

  private long monthStart(long y, int month) {
    return dayOf(y, month, 1);
  }

  private long yearStart(long y) {
    return dayOf(y, 0, 1);
  }

  /** {extended year, month 0-11, day of month} of a day on this calendar. */
  private long[] dateOf(long days) {
    long[] f = days >= cutoverDay ? gregorianFields(days) : julianFields(days);
    f[1]--;
    return f;
  }

  /** Days in a month (0 is January) of this calendar, counted as dates (the cutover's skip). */
  private int monthDays(long y, int month) {
    long next = month == 11 ? monthStart(y + 1, 0) : monthStart(y, month + 1);
    return (int) (next - monthStart(y, month));
  }

  /** The highest day-of-month label of a month: its length, or 31 in a month of the cutover. */
  private int monthLabels(long y, int month) {
    long start = monthStart(y, month);
    long end = (month == 11 ? monthStart(y + 1, 0) : monthStart(y, month + 1)) - 1;
    return start > end ? 0 : (int) dateOf(end)[2];
  }

  private int yearDays(long y) {
    return (int) (yearStart(y + 1) - yearStart(y));
  }

  private static int dayOfWeek(long days) {
    return (int) Math.floorMod(days + 4, 7L) + 1;
  }

  /** The first day of week 1 of a year or month that starts on the given day. */
  private long weekOneStart(long start) {
    int r = Math.floorMod(dayOfWeek(start) - getFirstDayOfWeek(), 7);
    return 7 - r >= getMinimalDaysInFirstWeek() ? start - r : start - r + 7;
  }

  /** {week year, week of year} of a day of the year y. */
  private long[] weekOfYear(long days, long y) {
    long w1 = weekOneStart(yearStart(y));
    if (days < w1) {
      long prev = weekOneStart(yearStart(y - 1));
      return new long[] {y - 1, Math.floorDiv(days - prev, 7L) + 1};
    }
    long next = weekOneStart(yearStart(y + 1));
    if (days >= next) {
      return new long[] {y + 1, 1};
    }
    return new long[] {y, Math.floorDiv(days - w1, 7L) + 1};
  }

  // ---- Fields from the time ----

  @Override
  protected void computeFields() {
    // Offsets the caller set, which gave the time, also give the fields.
    int[] offsets = offsetsAt(time);
    if (stampOf(ZONE_OFFSET) >= FIRST_USER_STAMP) {
      offsets[0] = internalGet(ZONE_OFFSET);
    }
    if (stampOf(DST_OFFSET) >= FIRST_USER_STAMP) {
      offsets[1] = internalGet(DST_OFFSET);
    }
    long local = time + offsets[0] + offsets[1];
    int[] values = fieldsOf(local);
    for (int f = 0; f < ZONE_OFFSET; f++) {
      internalSet(f, values[f]);
    }
    internalSet(ZONE_OFFSET, offsets[0]);
    internalSet(DST_OFFSET, offsets[1]);
    setFieldsComputed();
  }

  /** The raw and daylight offsets of the zone at an instant. */
  private int[] offsetsAt(long utc) {
    TimeZone zone = zone();
    int total = zone.getOffset(utc);
    int raw = zone instanceof CompiledTimeZone ? ((CompiledTimeZone) zone).rawOffsetAt(utc)
        : zone.getRawOffset();
    return new int[] {raw, total - raw};
  }

  /** The fields ERA to MILLISECOND of local milliseconds. */
  private int[] fieldsOf(long local) {
    long days = Math.floorDiv(local, DAY);
    int ofDay = (int) Math.floorMod(local, DAY);
    long[] date = dateOf(days);
    long y = date[0];
    int month = (int) date[1];
    int[] v = new int[ZONE_OFFSET];
    v[ERA] = y > 0 ? AD : BC;
    v[YEAR] = (int) (y > 0 ? y : 1 - y);
    v[MONTH] = month;
    v[DAY_OF_MONTH] = (int) date[2];
    v[DAY_OF_YEAR] = (int) (days - yearStart(y) + 1);
    v[DAY_OF_WEEK] = dayOfWeek(days);
    long mStart = monthStart(y, month);
    v[DAY_OF_WEEK_IN_MONTH] = (int) ((days - mStart) / 7 + 1);
    v[WEEK_OF_MONTH] = (int) (Math.floorDiv(days - weekOneStart(mStart), 7L) + 1);
    v[WEEK_OF_YEAR] = (int) weekOfYear(days, y)[1];
    int hour = ofDay / 3600000;
    v[HOUR_OF_DAY] = hour;
    v[AM_PM] = hour / 12;
    v[HOUR] = hour % 12;
    v[MINUTE] = ofDay / 60000 % 60;
    v[SECOND] = ofDay / 1000 % 60;
    v[MILLISECOND] = ofDay % 1000;
    return v;
  }

  // ---- The time from the fields ----

  private static final int BY_DAY_OF_MONTH = 0;
  private static final int BY_WEEK_OF_MONTH = 1;
  private static final int BY_DAY_OF_WEEK_IN_MONTH = 2;
  private static final int BY_DAY_OF_YEAR = 3;
  private static final int BY_WEEK_OF_YEAR = 4;
  /**
   * The fields that rank each way to name a day, its own field first. MONTH, which the first three
   * read, ranks none of them: a month set after a day of the year leaves the day of the year.
   */
  private static final int[][] DATE_GROUPS = {{DAY_OF_MONTH}, {WEEK_OF_MONTH, DAY_OF_WEEK},
      {DAY_OF_WEEK_IN_MONTH, DAY_OF_WEEK}, {DAY_OF_YEAR}, {WEEK_OF_YEAR, DAY_OF_WEEK}};

  private int stampOf(int field) {
    return stamp[field];
  }

  private int value(int field, int absent) {
    return stamp[field] == UNSET ? absent : fields[field];
  }

  /**
   * The way of naming the day chosen by the stamps. A way ranks by the most recent of its fields
   * when they are all set, and ties go to the way whose own field is the more recent, then to the
   * earlier way. When no way has all its fields set, a lone week of the month, day of the week (in
   * its first week of the month) or week of the year names the day, else the day of the month.
   */
  private int dateGroup() {
    int best = BY_DAY_OF_MONTH;
    int bestMax = UNSET;
    int bestOwn = UNSET;
    for (int g = 0; g < DATE_GROUPS.length; g++) {
      int max = 0;
      for (int f : DATE_GROUPS[g]) {
        if (stampOf(f) == UNSET) {
          max = UNSET;
          break;
        }
        max = Math.max(max, stampOf(f));
      }
      int own = stampOf(DATE_GROUPS[g][0]);
      if (max > bestMax || (max == bestMax && max != UNSET && own > bestOwn)) {
        best = g;
        bestMax = max;
        bestOwn = own;
      }
    }
    if (bestMax != UNSET) {
      return best;
    }
    int wom = stampOf(WEEK_OF_MONTH);
    int dowim = Math.max(stampOf(DAY_OF_WEEK_IN_MONTH), stampOf(DAY_OF_WEEK));
    int woy = stampOf(WEEK_OF_YEAR);
    int max = Math.max(wom, Math.max(dowim, woy));
    if (max == UNSET) {
      return BY_DAY_OF_MONTH;
    }
    return max == wom ? BY_WEEK_OF_MONTH : max == dowim ? BY_DAY_OF_WEEK_IN_MONTH
        : BY_WEEK_OF_YEAR;
  }

  /**
   * Whether HOUR_OF_DAY names the hour (else AM_PM and HOUR do): a set HOUR_OF_DAY wins unless
   * AM_PM and HOUR are both set and one of them more recently.
   */
  private boolean byHourOfDay() {
    int hod = stampOf(HOUR_OF_DAY);
    if (hod == UNSET) {
      return false;
    }
    if (stampOf(AM_PM) == UNSET || stampOf(HOUR) == UNSET) {
      return true;
    }
    return hod >= Math.max(stampOf(AM_PM), stampOf(HOUR));
  }

  @Override
  protected void computeTime() {
    int group = dateGroup();
    boolean hourOfDay = byHourOfDay();
    if (!isLenient()) {
      checkRanges();
    }
    int era = value(ERA, AD);
    if (era != BC && era != AD) {
      throw new IllegalArgumentException("Invalid era");
    }
    long y = value(YEAR, 1970);
    if (value(ERA, AD) == BC) {
      y = 1 - y;
    }
    if (!isLenient() && group == BY_DAY_OF_MONTH) {
      long m = value(MONTH, JANUARY);
      int d = value(DAY_OF_MONTH, 1);
      if (gregorianDay(y, (int) m + 1, d) < cutoverDay
          && julianDay(y, (int) m + 1, d) >= cutoverDay) {
        throw new IllegalArgumentException("the specified date doesn't exist");
      }
    }
    long days = dayFromFields(group, y);
    long hours = hourOfDay ? value(HOUR_OF_DAY, 0)
        : value(HOUR, 0) + 12L * value(AM_PM, AM);
    long ofDay = hours * 3600000L + value(MINUTE, 0) * 60000L + value(SECOND, 0) * 1000L
        + value(MILLISECOND, 0);
    long local = days * DAY + ofDay;
    long utc;
    boolean rawSet = stampOf(ZONE_OFFSET) >= FIRST_USER_STAMP;
    boolean dstSet = stampOf(DST_OFFSET) >= FIRST_USER_STAMP;
    if (rawSet && dstSet) {
      utc = local - fields[ZONE_OFFSET] - fields[DST_OFFSET];
    } else {
      int[] wall = wallOffsets(local);
      int raw = rawSet ? fields[ZONE_OFFSET] : wall[0];
      int dst = dstSet ? fields[DST_OFFSET] : wall[1];
      if (rawSet) {
        dst = offsetsAt(local - raw)[1];
      }
      utc = local - raw - dst;
    }
    if (!isLenient()) {
      checkComputed(utc);
    }
    time = utc;
  }

  /**
   * The offsets for a local time: read at the instant the local time would be in standard time,
   * then again at the instant of that first answer. A time in a gap is read with the offset before
   * the gap; one in an overlap takes the later (standard) offset.
   */
  private int[] wallOffsets(long local) {
    TimeZone zone = zone();
    int current = zone.getRawOffset();
    int raw = offsetsAt(local - current)[0];
    int[] first = offsetsAt(local - raw);
    return offsetsAt(local - first[0] - first[1]);
  }

  private long dayFromFields(int group, long y) {
    if (group == BY_DAY_OF_YEAR) {
      return yearStart(y) + value(DAY_OF_YEAR, 1) - 1;
    }
    int rel = Math.floorMod(value(DAY_OF_WEEK, getFirstDayOfWeek()) - getFirstDayOfWeek(), 7);
    if (group == BY_WEEK_OF_YEAR) {
      return weekOneStart(yearStart(y)) + (value(WEEK_OF_YEAR, 1) - 1) * 7L + rel;
    }
    long m = value(MONTH, JANUARY);
    y += Math.floorDiv(m, 12L);
    int month = (int) Math.floorMod(m, 12L);
    long start = monthStart(y, month);
    switch (group) {
      case BY_WEEK_OF_MONTH:
        return weekOneStart(start) + (value(WEEK_OF_MONTH, 1) - 1) * 7L + rel;
      case BY_DAY_OF_WEEK_IN_MONTH: {
        int dow = value(DAY_OF_WEEK, getFirstDayOfWeek());
        int n = value(DAY_OF_WEEK_IN_MONTH, 1);
        if (n >= 0) {
          long first = start + Math.floorMod(dow - dayOfWeek(start), 7);
          return first + (n - 1) * 7L;
        }
        long end = start + monthDays(y, month) - 1;
        long last = end - Math.floorMod(dayOfWeek(end) - dow, 7);
        return last + (n + 1) * 7L;
      }
      default: {
        int d = value(DAY_OF_MONTH, 1);
        if (d >= 1 && d <= 31 && d <= monthLabels(y, month)) {
          return dayOf(y, month, d);
        }
        return start + d - 1L;
      }
    }
  }

  /** Strict mode: every field the caller set is in its range. */
  private void checkRanges() {
    for (int f = 0; f < FIELD_COUNT; f++) {
      if (stampOf(f) >= FIRST_USER_STAMP) {
        int v = fields[f];
        if (v < getMinimum(f) || v > getMaximum(f)) {
          throw new IllegalArgumentException(FIELD_NAMES[f]);
        }
      }
    }
  }

  /** Strict mode: every field the caller set keeps its value in the fields of the time. */
  private void checkComputed(long utc) {
    int[] offsets = offsetsAt(utc);
    if (stampOf(ZONE_OFFSET) >= FIRST_USER_STAMP) {
      offsets[0] = fields[ZONE_OFFSET];
    }
    if (stampOf(DST_OFFSET) >= FIRST_USER_STAMP) {
      offsets[1] = fields[DST_OFFSET];
    }
    int[] v = fieldsOf(utc + offsets[0] + offsets[1]);
    for (int f = 0; f < ZONE_OFFSET; f++) {
      if (stampOf(f) < FIRST_USER_STAMP) {
        continue;
      }
      if (fields[f] != v[f]) {
        throw new IllegalArgumentException(FIELD_NAMES[f] + ": " + fields[f] + " -> " + v[f]);
      }
    }
  }

  // ---- add and roll ----

  @Override
  public void add(int field, int amount) {
    if (amount == 0) {
      return;
    }
    if (field < 0 || field >= ZONE_OFFSET) {
      throw new IllegalArgumentException();
    }
    complete();
    if (field == YEAR || field == MONTH || field == ERA) {
      long y = extendedYear();
      long month = internalGet(MONTH);
      if (field == ERA) {
        int era = internalGet(ERA) + amount;
        era = era < BC ? BC : era > AD ? AD : era;
        if (era != internalGet(ERA)) {
          y = 1 - y;
        }
      } else if (field == YEAR) {
        y += amount;
      } else {
        month += amount;
        y += Math.floorDiv(month, 12L);
        month = Math.floorMod(month, 12L);
      }
      setDate(y, (int) month, internalGet(DAY_OF_MONTH));
      return;
    }
    long delta;
    boolean days = true;
    switch (field) {
      case WEEK_OF_YEAR:
      case WEEK_OF_MONTH:
      case DAY_OF_WEEK_IN_MONTH:
        delta = amount * 7L * DAY;
        break;
      case DAY_OF_MONTH:
      case DAY_OF_YEAR:
      case DAY_OF_WEEK:
        delta = amount * DAY;
        break;
      case AM_PM:
        delta = amount * 43200000L;
        break;
      case HOUR:
      case HOUR_OF_DAY:
        delta = amount * 3600000L;
        days = false;
        break;
      case MINUTE:
        delta = amount * 60000L;
        days = false;
        break;
      case SECOND:
        delta = amount * 1000L;
        days = false;
        break;
      default:
        delta = amount;
        days = false;
        break;
    }
    long before = getTimeInMillis();
    long after = before + delta;
    if (days) {
      // A move by days keeps the wall-clock time where the zone's offset changed between; in a
      // gap it lands before the gap.
      after -= zone().getOffset(after) - zone().getOffset(before);
    }
    setTimeInMillis(after);
  }

  private long extendedYear() {
    int y = internalGet(YEAR);
    return internalGet(ERA) == BC ? 1 - (long) y : y;
  }

  /** Sets the date (day pinned to the month's end), keeping the time of day and the zone. */
  private void setDate(long y, int month, int dayOfMonth) {
    setDate(y, month, dayOfMonth, true);
  }

  /** Sets the date, keeping the time of day; pin: a day beyond the month's end is its end. */
  private void setDate(long y, int month, int dayOfMonth, boolean pin) {
    int max = monthLabels(y, month);
    if (pin && dayOfMonth > max) {
      dayOfMonth = max;
    }
    int hour = internalGet(HOUR_OF_DAY);
    int minute = internalGet(MINUTE);
    int second = internalGet(SECOND);
    int millis = internalGet(MILLISECOND);
    boolean lenient = isLenient();
    setLenient(true);
    clear();
    set(ERA, y > 0 ? AD : BC);
    set(YEAR, (int) (y > 0 ? y : 1 - y));
    set(MONTH, month);
    set(DAY_OF_MONTH, dayOfMonth);
    set(HOUR_OF_DAY, hour);
    set(MINUTE, minute);
    set(SECOND, second);
    set(MILLISECOND, millis);
    complete();
    setLenient(lenient);
  }

  @Override
  public void roll(int field, boolean up) {
    roll(field, up ? 1 : -1);
  }

  @Override
  public void roll(int field, int amount) {
    if (amount == 0) {
      return;
    }
    if (field < 0 || field >= ZONE_OFFSET) {
      throw new IllegalArgumentException();
    }
    complete();
    long days = Math.floorDiv(localMillis(), DAY);
    long y = extendedYear();
    int month = internalGet(MONTH);
    switch (field) {
      case ERA: {
        // The other era keeps the date's fields; a day the year lacks runs on (29 February).
        int era = rollValue(internalGet(ERA), amount, BC, AD);
        if (era != internalGet(ERA)) {
          setDate(1 - y, month, internalGet(DAY_OF_MONTH), false);
        }
        return;
      }
      case YEAR: {
        int max = internalGet(ERA) == AD ? MAX[YEAR] : 292269055;
        int year = rollValue(internalGet(YEAR), amount, 1, max);
        setDate(internalGet(ERA) == AD ? year : 1 - (long) year, month,
            internalGet(DAY_OF_MONTH));
        return;
      }
      case MONTH:
        setDate(y, rollValue(month, amount, 0, 11), internalGet(DAY_OF_MONTH));
        return;
      case DAY_OF_MONTH: {
        long start = monthStart(y, month);
        int count = monthDays(y, month);
        int at = (int) (days - start);
        moveDays(start + rollValue(at, amount, 0, count - 1) - days);
        return;
      }
      case DAY_OF_YEAR: {
        long start = yearStart(y);
        int at = (int) (days - start);
        moveDays(start + rollValue(at, amount, 0, yearDays(y) - 1) - days);
        return;
      }
      case DAY_OF_WEEK: {
        int rel = Math.floorMod(internalGet(DAY_OF_WEEK) - getFirstDayOfWeek(), 7);
        moveDays(rollValue(rel, amount, 0, 6) - rel);
        return;
      }
      case DAY_OF_WEEK_IN_MONTH: {
        long start = monthStart(y, month);
        int count = monthDays(y, month);
        int at = (int) (days - start);
        int first = at % 7;
        int weeks = (count - 1 - first) / 7 + 1;
        int n = rollValue(at / 7, amount, 0, weeks - 1);
        moveDays(start + first + n * 7L - days);
        return;
      }
      case WEEK_OF_MONTH: {
        long start = monthStart(y, month);
        long end = start + monthDays(y, month) - 1;
        rollWeeks(days, start, end, amount, (int) (Math.floorDiv(end - weekOneStart(start), 7L)
            + 1), false);
        return;
      }
      case WEEK_OF_YEAR: {
        long start = yearStart(y);
        long end = yearStart(y + 1) - 1;
        rollWeeks(days, start, end, amount, getActualMaximum(WEEK_OF_YEAR), true);
        return;
      }
      default:
        rollTime(field, amount);
        return;
    }
  }

  /**
   * Rolls the week of a day between week 1 and maxWeek of the range, keeping the day of the week;
   * a day that falls outside the range is moved to the range's nearest end.
   */
  private void rollWeeks(long days, long start, long end, int amount, int maxWeek,
      boolean inRangeOnly) {
    long w1 = weekOneStart(start);
    int week = (int) Math.floorDiv(days - w1, 7L) + 1;
    int rel = Math.floorMod(dayOfWeek(days) - getFirstDayOfWeek(), 7);
    int minWeek = 1;
    // A day after the last week (in the next year's week 1) rolls from its place after it.
    maxWeek = Math.max(maxWeek, week);
    if (inRangeOnly) {
      // The first and last weeks count only if they hold this day of the week in the range.
      if (w1 + rel < start) {
        minWeek = 2;
      }
      if (w1 + (maxWeek - 1) * 7L + rel > end) {
        maxWeek--;
      }
    }
    long target = w1 + (rollValue(week, amount, minWeek, maxWeek) - 1) * 7L + rel;
    if (target < start) {
      target = start;
    } else if (target > end) {
      target = end;
    }
    moveDays(target - days);
  }

  /** Moves the date by days, keeping the local time of day. */
  private void moveDays(long n) {
    long local = localMillis() + n * DAY;
    setLocal(local);
  }

  private long localMillis() {
    return getTimeInMillis() + internalGet(ZONE_OFFSET) + internalGet(DST_OFFSET);
  }

  /** Sets the time from local milliseconds, read as a wall-clock time of the zone. */
  private void setLocal(long local) {
    int[] wall = wallOffsets(local);
    setTimeInMillis(local - wall[0] - wall[1]);
  }

  private void rollTime(int field, int amount) {
    long local = localMillis();
    long ofDay = Math.floorMod(local, DAY);
    long dayStart = local - ofDay;
    int hour = (int) (ofDay / 3600000);
    long rest = ofDay % 3600000;
    switch (field) {
      case AM_PM:
        hour = rollValue(hour / 12, amount, 0, 1) * 12 + hour % 12;
        break;
      case HOUR:
      case HOUR_OF_DAY: {
        // The instant moves by whole hours. A whole number of turns moves one hour, as on java.
        int unit = field == HOUR ? 12 : 24;
        int h = field == HOUR ? hour % 12 : hour;
        int step = amount % unit == 0 ? Integer.signum(amount) : amount;
        int moved = rollValue(h, step, 0, unit - 1);
        long before = getTimeInMillis();
        long after = before + (moved - h) * 3600000L;
        int target = field == HOUR ? hour / 12 * 12 + moved : moved;
        setTimeInMillis(after);
        if (internalGet(HOUR_OF_DAY) != target) {
          // Across an offset change the wall clock names the hour, where it can.
          long corrected = after + zone().getOffset(before) - zone().getOffset(after);
          setTimeInMillis(corrected);
          if (internalGet(HOUR_OF_DAY) != target) {
            setTimeInMillis(after);
          }
        }
        return;
      }
      case MINUTE:
        rest = rollValue((int) (rest / 60000), amount, 0, 59) * 60000L + rest % 60000;
        break;
      case SECOND:
        rest = rest / 60000 * 60000 + rollValue((int) (rest / 1000 % 60), amount, 0, 59) * 1000L
            + rest % 1000;
        break;
      default: // MILLISECOND
        rest = rest / 1000 * 1000 + rollValue((int) (rest % 1000), amount, 0, 999);
        break;
    }
    if (field == MINUTE || field == SECOND || field == MILLISECOND) {
      // Within the hour, the instant moves by the same amount as the wall clock.
      setTimeInMillis(getTimeInMillis() + (dayStart + hour * 3600000L + rest - local));
      return;
    }
    setLocal(dayStart + hour * 3600000L + rest);
  }

  /** value + amount wrapped into [min, max]. */
  private static int rollValue(int value, int amount, int min, int max) {
    long range = (long) max - min + 1;
    return (int) (min + Math.floorMod(value - min + (long) amount, range));
  }

  // ---- Limits ----

  @Override
  public int getMinimum(int field) {
    return MIN[field];
  }

  @Override
  public int getMaximum(int field) {
    return MAX[field];
  }

  @Override
  public int getGreatestMinimum(int field) {
    return GREATEST_MIN[field];
  }

  @Override
  public int getLeastMaximum(int field) {
    return LEAST_MAX[field];
  }

  @Override
  public int getActualMinimum(int field) {
    if (field == DAY_OF_MONTH) {
      complete();
      long y = extendedYear();
      return (int) dateOf(monthStart(y, internalGet(MONTH)))[2];
    }
    return super.getActualMinimum(field);
  }

  @Override
  public int getActualMaximum(int field) {
    complete();
    long y = extendedYear();
    int month = internalGet(MONTH);
    switch (field) {
      case DAY_OF_MONTH:
        return monthLabels(y, month);
      case DAY_OF_YEAR:
        return yearDays(y);
      case DAY_OF_WEEK_IN_MONTH: {
        // The weeks of the month that hold the calendar's day of the week.
        long start = monthStart(y, month);
        int first = Math.floorMod(internalGet(DAY_OF_WEEK) - dayOfWeek(start), 7);
        return (monthDays(y, month) - 1 - first) / 7 + 1;
      }
      case YEAR: {
        // The last year is whole up to the calendar's date and time only if the instant fits.
        int last = internalGet(ERA) == AD ? MAX[YEAR] : 292269055;
        GregorianCalendar work = (GregorianCalendar) clone();
        work.setLenient(true);
        work.set(YEAR, last);
        return work.get(YEAR) == last && work.get(ERA) == internalGet(ERA) ? last : last - 1;
      }
      case WEEK_OF_MONTH: {
        long start = monthStart(y, month);
        long end = start + monthDays(y, month) - 1;
        return (int) (Math.floorDiv(end - weekOneStart(start), 7L) + 1);
      }
      case WEEK_OF_YEAR: {
        long end = yearStart(y + 1) - 1;
        long[] w = weekOfYear(end, y);
        if (w[0] == y) {
          return (int) w[1];
        }
        return (int) weekOfYear(end - 7, y)[1];
      }
      default:
        return super.getActualMaximum(field);
    }
  }

  @Override
  public Object clone() {
    return super.clone();
  }

  @Override
  public TimeZone getTimeZone() {
    return super.getTimeZone();
  }

  @Override
  public void setTimeZone(TimeZone zone) {
    super.setTimeZone(zone);
  }

  // ---- Week dates ----

  @Override
  public final boolean isWeekDateSupported() {
    return true;
  }

  @Override
  public int getWeekYear() {
    complete();
    long days = Math.floorDiv(localMillis(), DAY);
    long w = weekOfYear(days, extendedYear())[0];
    return (int) w;
  }

  @Override
  public void setWeekDate(int weekYear, int weekOfYear, int dayOfWeek) {
    if (dayOfWeek < SUNDAY || dayOfWeek > SATURDAY) {
      throw new IllegalArgumentException("invalid dayOfWeek: " + dayOfWeek);
    }
    GregorianCalendar work = (GregorianCalendar) clone();
    work.setLenient(true);
    int era = work.get(ERA);
    work.clear();
    work.setTimeZone(TimeZone.getTimeZone("GMT"));
    work.set(ERA, era);
    work.set(YEAR, weekYear);
    work.set(WEEK_OF_YEAR, 1);
    work.set(DAY_OF_WEEK, getFirstDayOfWeek());
    int days = dayOfWeek - getFirstDayOfWeek();
    if (days < 0) {
      days += 7;
    }
    days += 7 * (weekOfYear - 1);
    if (days != 0) {
      work.add(DAY_OF_YEAR, days);
    } else {
      work.complete();
    }
    if (!isLenient() && (work.getWeekYear() != weekYear || work.internalGet(WEEK_OF_YEAR)
        != weekOfYear || work.internalGet(DAY_OF_WEEK) != dayOfWeek)) {
      throw new IllegalArgumentException();
    }
    set(ERA, work.internalGet(ERA));
    set(YEAR, work.internalGet(YEAR));
    set(MONTH, work.internalGet(MONTH));
    set(DAY_OF_MONTH, work.internalGet(DAY_OF_MONTH));
    // The week fields would name the same day; the date fields, set last, are used.
    internalSet(WEEK_OF_YEAR, weekOfYear);
    complete();
  }

  @Override
  public int getWeeksInWeekYear() {
    GregorianCalendar work = (GregorianCalendar) clone();
    work.setLenient(true);
    int weekYear = work.getWeekYear();
    if (weekYear == work.extendedYear()) {
      return work.getActualMaximum(WEEK_OF_YEAR);
    }
    work.setWeekDate(weekYear, 2, getFirstDayOfWeek());
    return work.getActualMaximum(WEEK_OF_YEAR);
  }
}
