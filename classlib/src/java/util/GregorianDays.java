package java.util;

/**
 * Day arithmetic of the default calendar: Julian before the Gregorian cutover of 15 October 1582,
 * Gregorian from it. Days count from 1970-01-01; years are proleptic (year 0 is 1 BC).
 */
final class GregorianDays {
  private GregorianDays() {}

  static final int BC = 0;
  static final int AD = 1;
  /** The first day of the Gregorian calendar, 1582-10-15. */
  static final long CUTOVER_DAY = -141427;

  /** Days from 1970-01-01 to a proleptic Gregorian date; month 1 is January. */
  static long gregorianDay(long y, int m, int d) {
    long yy = m <= 2 ? y - 1 : y;
    long era = Math.floorDiv(yy, 400L);
    long yoe = yy - era * 400;
    int mp = (m + 9) % 12;
    long doy = (153L * mp + 2) / 5 + d - 1;
    long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
  }

  /** Days from 1970-01-01 to a proleptic Julian date. */
  static long julianDay(long y, int m, int d) {
    long yy = m <= 2 ? y - 1 : y;
    long cycle = Math.floorDiv(yy, 4L);
    long yoc = yy - cycle * 4;
    int mp = (m + 9) % 12;
    long doy = (153L * mp + 2) / 5 + d - 1;
    return cycle * 1461 + yoc * 365 + doy - 719470;
  }

  /** Days from 1970-01-01 to a date of the default calendar (Julian before the cutover). */
  static long dayOf(long y, int m, int d) {
    long g = gregorianDay(y, m, d);
    return g >= CUTOVER_DAY ? g : julianDay(y, m, d);
  }

  static long gregorianYear(long days) {
    long y = Math.floorDiv(days * 400, 146097L) + 1970;
    while (gregorianDay(y, 1, 1) > days) {
      y--;
    }
    while (gregorianDay(y + 1, 1, 1) <= days) {
      y++;
    }
    return y;
  }

  static long julianYear(long days) {
    long y = Math.floorDiv(days * 4, 1461L) + 1970;
    while (julianDay(y, 1, 1) > days) {
      y--;
    }
    while (julianDay(y + 1, 1, 1) <= days) {
      y++;
    }
    return y;
  }

  /** Days in the month (0 is January) of the default calendar's year. */
  static int monthLength(long y, int month) {
    switch (month) {
      case 1:
        boolean leap = y > 1582 ? (y % 4 == 0 && (y % 100 != 0 || y % 400 == 0))
            : Math.floorMod(y, 4L) == 0;
        return leap ? 29 : 28;
      case 3:
      case 5:
      case 8:
      case 10:
        return 30;
      default:
        return 31;
    }
  }

  /**
   * The date of a day: {year (proleptic), month (0-11), day of month, day of year, weekday (0 is
   * Sunday)}.
   */
  static long[] fields(long days) {
    return fields(days, days < CUTOVER_DAY);
  }

  /** The date of a day on the Julian or the Gregorian calendar, as fields(long). */
  static long[] fields(long days, boolean julian) {
    long y = julian ? julianYear(days) : gregorianYear(days);
    long jan1 = julian ? julianDay(y, 1, 1) : gregorianDay(y, 1, 1);
    if (!julian && y == 1582) {
      jan1 = julianDay(y, 1, 1); // the cutover year starts on the Julian calendar
    }
    int m = 12;
    while (m > 1 && (julian ? julianDay(y, m, 1) : gregorianDay(y, m, 1)) > days) {
      m--;
    }
    long first = julian ? julianDay(y, m, 1) : gregorianDay(y, m, 1);
    return new long[] {y, m - 1, days - first + 1, days - jan1 + 1, Math.floorMod(days + 4, 7L)};
  }
}
