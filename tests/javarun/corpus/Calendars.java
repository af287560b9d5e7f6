import java.util.Calendar;
import java.util.Date;
import java.util.GregorianCalendar;
import java.util.Locale;
import java.util.Map;
import java.util.Random;
import java.util.SimpleTimeZone;
import java.util.TimeZone;
import java.util.TreeMap;

/**
 * Calendar and GregorianCalendar: the fields of seeded instants in zones with daylight gaps,
 * overlaps and date-line jumps, Julian dates and the cutover, week fields under each carried
 * locale's week data, set/add/roll scripts in lenient and strict modes with their exceptions,
 * actual limits, week dates, Calendar.Builder, display names, comparisons and toString.
 * Arguments: the number of seeded instants (default 300) and the seed (default 39).
 */
public class Calendars {
  static final String[] ZONES = {
    "UTC", "Europe/Dublin", "Europe/London", "Europe/Berlin", "America/New_York",
    "America/Los_Angeles", "America/St_Johns", "Asia/Kolkata", "Asia/Kathmandu",
    "Australia/Lord_Howe", "Australia/Sydney", "Pacific/Apia", "Pacific/Chatham",
    "America/Sao_Paulo", "Asia/Tokyo", "Europe/Moscow", "Pacific/Kiritimati",
    "America/Caracas", "Asia/Dhaka", "GMT+05:30",
  };

  static final String[] LOCALES = {
    "", "en", "en-US", "en-GB", "de", "de-DE", "de-CH", "fr", "fr-FR", "fr-CA", "ja", "ja-JP",
    "zh", "zh-CN", "zh-TW", "ar", "ar-EG", "pt-BR", "ru", "he", "iw-IL", "id", "nn-NO",
    "en-US-POSIX", "und-DE", "es-US", "sv", "pl", "ko-KR", "hi-IN",
  };

  static final String[] NAMES = {"ERA", "YEAR", "MONTH", "WEEK_OF_YEAR", "WEEK_OF_MONTH",
      "DAY_OF_MONTH", "DAY_OF_YEAR", "DAY_OF_WEEK", "DAY_OF_WEEK_IN_MONTH", "AM_PM", "HOUR",
      "HOUR_OF_DAY", "MINUTE", "SECOND", "MILLISECOND", "ZONE_OFFSET", "DST_OFFSET"};

  public static void main(String[] args) {
    int count = args.length > 0 ? Integer.parseInt(args[0]) : 300;
    long seed = args.length > 1 ? Long.parseLong(args[1]) : 39;
    Random random = new Random(seed);
    TimeZone.setDefault(TimeZone.getTimeZone("UTC"));
    Locale.setDefault(Locale.US);
    fieldsAtInstants(random, count);
    weekData();
    setScripts();
    strictSets();
    randomSets(random, count);
    addAndRoll(random, count);
    cutover();
    limits();
    weekDates();
    builders();
    displayNames();
    comparisons();
  }

  static String fields(Calendar c) {
    StringBuilder sb = new StringBuilder();
    for (int f = 0; f < Calendar.FIELD_COUNT; f++) {
      sb.append(f == 0 ? "" : " ").append(c.get(f));
    }
    return sb.toString();
  }

  static String describe(Throwable t) {
    return t.getClass().getName() + ": " + t.getMessage();
  }

  /** Seeded instants from 3000 BC to 4000 AD, weighted towards the years of the zone data. */
  static long instant(Random r) {
    switch (r.nextInt(4)) {
      case 0:
        return (long) (r.nextDouble() * 1.6e14) - 95_000_000_000_000L;
      case 1:
        return (long) (r.nextDouble() * 4e12) - 2_300_000_000_000L;
      default:
        return (long) (r.nextDouble() * 2.3e12) - 400_000_000_000L;
    }
  }

  static void fieldsAtInstants(Random random, int count) {
    System.out.println("== fields at instants");
    for (int i = 0; i < count; i++) {
      long t = instant(random);
      TimeZone zone = TimeZone.getTimeZone(ZONES[random.nextInt(ZONES.length)]);
      String tag = LOCALES[random.nextInt(LOCALES.length)];
      Locale locale = Locale.forLanguageTag(tag);
      GregorianCalendar c = new GregorianCalendar(zone, locale);
      c.setTimeInMillis(t);
      // Weeks in week years BC are left out: java's answers there are not its own week fields'.
      System.out.println(t + " " + zone.getID() + " " + tag + ": " + fields(c) + " wy="
          + c.getWeekYear() + (c.get(Calendar.ERA) == 0 ? "" : " wiy=" + c.getWeeksInWeekYear()));
      // The fields set back give the same instant.
      GregorianCalendar back = new GregorianCalendar(zone, locale);
      back.clear();
      back.set(Calendar.ERA, c.get(Calendar.ERA));
      back.set(c.get(Calendar.YEAR), c.get(Calendar.MONTH), c.get(Calendar.DAY_OF_MONTH),
          c.get(Calendar.HOUR_OF_DAY), c.get(Calendar.MINUTE), c.get(Calendar.SECOND));
      back.set(Calendar.MILLISECOND, c.get(Calendar.MILLISECOND));
      System.out.println("  back " + (back.getTimeInMillis() - t));
    }
    // Local times in daylight gaps and overlaps, and across Samoa's skipped day.
    String[][] walls = {
      {"America/New_York", "2020", "2", "8", "2", "30"},
      {"America/New_York", "2020", "10", "1", "1", "30"},
      {"Europe/Dublin", "2020", "2", "29", "1", "30"},
      {"Europe/Dublin", "2020", "9", "25", "1", "30"},
      {"Australia/Lord_Howe", "2020", "3", "5", "1", "45"},
      {"Australia/Lord_Howe", "2020", "9", "4", "2", "15"},
      {"Pacific/Apia", "2011", "11", "30", "12", "0"},
      {"Pacific/Apia", "2011", "11", "29", "23", "59"},
      {"America/Sao_Paulo", "2018", "10", "4", "0", "30"},
    };
    for (String[] w : walls) {
      for (boolean lenient : new boolean[] {true, false}) {
        GregorianCalendar c = new GregorianCalendar(TimeZone.getTimeZone(w[0]));
        c.setLenient(lenient);
        c.clear();
        c.set(Integer.parseInt(w[1]), Integer.parseInt(w[2]), Integer.parseInt(w[3]),
            Integer.parseInt(w[4]), Integer.parseInt(w[5]));
        try {
          System.out.println(w[0] + " " + String.join("-", w) + " lenient=" + lenient + ": "
              + c.getTimeInMillis() + " " + fields(c));
        } catch (IllegalArgumentException e) {
          System.out.println(w[0] + " lenient=" + lenient + ": " + describe(e));
        }
      }
    }
  }

  static void weekData() {
    System.out.println("== week data");
    for (String tag : LOCALES) {
      Locale l = Locale.forLanguageTag(tag);
      Calendar c = Calendar.getInstance(TimeZone.getTimeZone("UTC"), l);
      System.out.print(tag + " " + c.getFirstDayOfWeek() + " " + c.getMinimalDaysInFirstWeek()
          + " " + c.getCalendarType() + ":");
      for (int y = 2015; y <= 2027; y++) {
        c.clear();
        c.set(y, 0, 1);
        System.out.print(" " + c.get(Calendar.WEEK_OF_YEAR) + "/" + c.get(Calendar.WEEK_OF_MONTH)
            + "/" + c.getWeekYear());
        c.set(y, 11, 31);
        System.out.print("," + c.get(Calendar.WEEK_OF_YEAR) + "/" + c.get(Calendar.WEEK_OF_MONTH)
            + "/" + c.getActualMaximum(Calendar.WEEK_OF_YEAR) + "/" + c.getWeeksInWeekYear());
      }
      System.out.println();
    }
    // Changing the week definition recomputes the week fields.
    GregorianCalendar c = new GregorianCalendar(TimeZone.getTimeZone("UTC"), Locale.US);
    c.setTimeInMillis(1609459200000L); // 2021-01-01
    for (int first = 1; first <= 7; first++) {
      for (int min = 1; min <= 7; min++) {
        c.setFirstDayOfWeek(first);
        c.setMinimalDaysInFirstWeek(min);
        System.out.print(" " + c.get(Calendar.WEEK_OF_YEAR) + "/" + c.get(Calendar.WEEK_OF_MONTH)
            + "/" + c.getWeekYear());
      }
      System.out.println();
    }
  }

  static void show(String label, Calendar c) {
    try {
      System.out.println(label + ": " + c.getTimeInMillis() + " " + fields(c));
    } catch (RuntimeException e) {
      System.out.println(label + ": " + describe(e));
    }
  }

  /** Field groups set in every order: the most recent group names the day. */
  static void setScripts() {
    System.out.println("== set scripts");
    int[][] scripts = {
      {Calendar.YEAR, 2020},
      {Calendar.YEAR, 2020, Calendar.DAY_OF_WEEK, 4},
      {Calendar.YEAR, 2020, Calendar.WEEK_OF_YEAR, 10},
      {Calendar.YEAR, 2020, Calendar.WEEK_OF_MONTH, 3},
      {Calendar.YEAR, 2020, Calendar.DAY_OF_WEEK_IN_MONTH, 2},
      {Calendar.YEAR, 2020, Calendar.DAY_OF_WEEK_IN_MONTH, -1, Calendar.DAY_OF_WEEK, 6},
      {Calendar.YEAR, 2020, Calendar.MONTH, 5, Calendar.DAY_OF_WEEK_IN_MONTH, 0},
      {Calendar.YEAR, 2020, Calendar.DAY_OF_YEAR, 100, Calendar.MONTH, 5},
      {Calendar.YEAR, 2020, Calendar.MONTH, 5, Calendar.DAY_OF_YEAR, 100},
      {Calendar.YEAR, 2020, Calendar.MONTH, 14, Calendar.DAY_OF_MONTH, -3},
      {Calendar.YEAR, 2020, Calendar.MONTH, -14, Calendar.DAY_OF_MONTH, 400},
      {Calendar.YEAR, 2021, Calendar.WEEK_OF_YEAR, 53, Calendar.DAY_OF_WEEK, 1},
      {Calendar.YEAR, 2021, Calendar.WEEK_OF_YEAR, 0, Calendar.DAY_OF_WEEK, 7},
      {Calendar.YEAR, 2021, Calendar.MONTH, 1, Calendar.WEEK_OF_MONTH, 0, Calendar.DAY_OF_WEEK, 2},
      {Calendar.YEAR, 2021, Calendar.MONTH, 1, Calendar.WEEK_OF_MONTH, 6, Calendar.DAY_OF_WEEK, 2},
      {Calendar.ERA, 0, Calendar.YEAR, 44, Calendar.MONTH, 2, Calendar.DAY_OF_MONTH, 15},
      {Calendar.YEAR, 0, Calendar.MONTH, 0, Calendar.DAY_OF_MONTH, 1},
      {Calendar.YEAR, -5, Calendar.MONTH, 0, Calendar.DAY_OF_MONTH, 1},
      {Calendar.HOUR, 5, Calendar.AM_PM, 1},
      {Calendar.AM_PM, 1, Calendar.HOUR_OF_DAY, 3},
      {Calendar.HOUR_OF_DAY, 3, Calendar.AM_PM, 1},
      {Calendar.HOUR_OF_DAY, 30, Calendar.MINUTE, -70, Calendar.SECOND, 3700},
      {Calendar.MILLISECOND, -1},
      {Calendar.ZONE_OFFSET, 3600000},
      {Calendar.ZONE_OFFSET, 3600000, Calendar.DST_OFFSET, 1800000},
      {Calendar.DST_OFFSET, 3600000},
    };
    for (int[] script : scripts) {
      StringBuilder label = new StringBuilder();
      for (int i = 0; i < script.length; i += 2) {
        label.append(NAMES[script[i]]).append('=').append(script[i + 1]).append(' ');
      }
      GregorianCalendar cleared = new GregorianCalendar(TimeZone.getTimeZone("America/New_York"));
      cleared.clear();
      GregorianCalendar dated = new GregorianCalendar(TimeZone.getTimeZone("Europe/Berlin"));
      dated.setTimeInMillis(1591000000000L); // 2020-06-01T08:26:40Z
      dated.get(Calendar.YEAR);
      for (int i = 0; i < script.length; i += 2) {
        cleared.set(script[i], script[i + 1]);
        dated.set(script[i], script[i + 1]);
      }
      System.out.println(label + "set " + cleared.isSet(Calendar.YEAR) + " "
          + cleared.isSet(Calendar.MONTH));
      show("  cleared", cleared);
      show("  dated", dated);
    }
    // A day of the week set alone moves within the current week.
    GregorianCalendar c = new GregorianCalendar(TimeZone.getTimeZone("UTC"), Locale.UK);
    c.setTimeInMillis(1609459200000L);
    for (int d = 1; d <= 7; d++) {
      c.set(Calendar.DAY_OF_WEEK, d);
      show(" dow " + d, c);
    }
    c.clear(Calendar.MONTH);
    show(" cleared month", c);
  }

  static void strictSets() {
    System.out.println("== strict sets");
    int[][] sets = {
      {2021, 1, 29, 0, 0}, {2020, 1, 29, 0, 0}, {2021, 12, 1, 0, 0}, {2021, 0, 0, 0, 0},
      {2021, 0, 32, 0, 0}, {2021, 5, 1, 24, 0}, {2021, 5, 1, 23, 60}, {2021, 5, 1, -1, 0},
      {0, 5, 1, 0, 0}, {1582, 9, 10, 0, 0}, {1582, 9, 4, 0, 0}, {1582, 9, 15, 0, 0},
      {292278994, 7, 17, 7, 12}, {292278994, 7, 17, 7, 13},
    };
    for (int[] s : sets) {
      GregorianCalendar c = new GregorianCalendar(TimeZone.getTimeZone("UTC"));
      c.setLenient(false);
      c.clear();
      c.set(s[0], s[1], s[2], s[3], s[4]);
      show(s[0] + "-" + s[1] + "-" + s[2] + " " + s[3] + ":" + s[4], c);
    }
    int[][] single = {
      {Calendar.DAY_OF_WEEK, 0}, {Calendar.DAY_OF_WEEK, 8}, {Calendar.ERA, 2},
      {Calendar.WEEK_OF_YEAR, 54}, {Calendar.WEEK_OF_YEAR, 53}, {Calendar.DAY_OF_YEAR, 366},
      {Calendar.DAY_OF_YEAR, 367}, {Calendar.HOUR, 12}, {Calendar.AM_PM, 2},
      {Calendar.MILLISECOND, 1000}, {Calendar.ZONE_OFFSET, 60000000},
      {Calendar.DAY_OF_WEEK_IN_MONTH, 6}, {Calendar.DAY_OF_WEEK_IN_MONTH, -2},
      {Calendar.WEEK_OF_MONTH, 7},
    };
    for (int[] s : single) {
      GregorianCalendar c = new GregorianCalendar(TimeZone.getTimeZone("UTC"));
      c.setLenient(false);
      c.setTimeInMillis(1609459200000L);
      c.set(s[0], s[1]);
      show(NAMES[s[0]] + "=" + s[1], c);
    }
  }

  /** Ranges of the seeded values per field: mostly in range, sometimes beyond it. */
  static final int[][] RANGES = {{0, 1}, {1, 2100}, {0, 11}, {1, 53}, {0, 6}, {1, 31}, {1, 366},
      {1, 7}, {-1, 5}, {0, 1}, {0, 11}, {0, 23}, {0, 59}, {0, 59}, {0, 999},
      {-43200000, 50400000}, {0, 3600000}};

  /** Seeded scripts of sets, gets and clears on cleared and dated calendars, lenient or strict. */
  static void randomSets(Random random, int count) {
    System.out.println("== random sets");
    for (int i = 0; i < count; i++) {
      TimeZone zone = TimeZone.getTimeZone(ZONES[random.nextInt(ZONES.length)]);
      String tag = LOCALES[random.nextInt(LOCALES.length)];
      GregorianCalendar c = new GregorianCalendar(zone, Locale.forLanguageTag(tag));
      boolean cleared = random.nextBoolean();
      if (cleared) {
        c.clear();
      } else {
        c.setTimeInMillis((long) (random.nextDouble() * 2e12));
      }
      boolean lenient = random.nextInt(3) != 0;
      c.setLenient(lenient);
      StringBuilder label = new StringBuilder(zone.getID() + " " + tag + " " + cleared + " "
          + lenient + ":");
      int steps = 1 + random.nextInt(5);
      try {
        for (int s = 0; s < steps; s++) {
          int action = random.nextInt(10);
          int field = random.nextInt(Calendar.ZONE_OFFSET + (random.nextInt(8) == 0 ? 2 : 0));
          if (action < 7) {
            int[] r = RANGES[field];
            int value = r[0] + random.nextInt(r[1] - r[0] + 1);
            if (random.nextInt(12) == 0) {
              value += random.nextBoolean() ? 40 : -40;
            }
            c.set(field, value);
            label.append(" set ").append(NAMES[field]).append('=').append(value);
          } else if (action < 9) {
            label.append(" get ").append(NAMES[field]).append('=').append(c.get(field));
          } else {
            c.clear(field);
            label.append(" clear ").append(NAMES[field]);
          }
        }
        System.out.println(label + " -> " + c.getTimeInMillis() + " " + fields(c));
      } catch (IllegalArgumentException e) {
        System.out.println(label + " -> " + describe(e));
      }
    }
  }

  static final int[] ADDABLE = {Calendar.ERA, Calendar.YEAR, Calendar.MONTH,
      Calendar.WEEK_OF_YEAR, Calendar.WEEK_OF_MONTH, Calendar.DAY_OF_MONTH, Calendar.DAY_OF_YEAR,
      Calendar.DAY_OF_WEEK, Calendar.DAY_OF_WEEK_IN_MONTH, Calendar.AM_PM, Calendar.HOUR,
      Calendar.HOUR_OF_DAY, Calendar.MINUTE, Calendar.SECOND, Calendar.MILLISECOND};

  static void addAndRoll(Random random, int count) {
    System.out.println("== add and roll");
    int[] amounts = {1, -1, 2, -3, 7, 12, -13, 40, 400, -1000};
    for (int i = 0; i < count; i++) {
      long t = random.nextInt(3) == 0 ? instant(random)
          : (long) (random.nextDouble() * 1.5e12) + 400_000_000_000L;
      TimeZone zone = TimeZone.getTimeZone(ZONES[random.nextInt(ZONES.length)]);
      String tag = LOCALES[random.nextInt(LOCALES.length)];
      Locale locale = Locale.forLanguageTag(tag);
      int field = ADDABLE[random.nextInt(ADDABLE.length)];
      int amount = amounts[random.nextInt(amounts.length)];
      boolean roll = random.nextBoolean();
      GregorianCalendar c = new GregorianCalendar(zone, locale);
      c.setTimeInMillis(t);
      if (roll && field == Calendar.YEAR && c.get(Calendar.ERA) == GregorianCalendar.BC) {
        continue; // a wrap to the earliest years overflows the instant (divergences.txt)
      }
      try {
        if (roll) {
          c.roll(field, amount);
        } else {
          c.add(field, amount);
        }
        System.out.println((roll ? "roll " : "add ") + NAMES[field] + " " + amount + " " + t
            + " " + zone.getID() + " " + tag + ": " + c.getTimeInMillis() + " " + fields(c));
      } catch (RuntimeException e) {
        System.out.println((roll ? "roll " : "add ") + NAMES[field] + " " + amount + ": "
            + describe(e));
      }
    }
    // Month ends pin the day; a month roll stays in the year.
    GregorianCalendar c = new GregorianCalendar(TimeZone.getTimeZone("UTC"));
    c.clear();
    c.set(2020, 0, 31, 10, 0);
    for (int i = 0; i < 14; i++) {
      GregorianCalendar a = (GregorianCalendar) c.clone();
      a.add(Calendar.MONTH, i);
      GregorianCalendar r = (GregorianCalendar) c.clone();
      r.roll(Calendar.MONTH, i);
      System.out.println("month " + i + ": " + fields(a) + " | " + fields(r));
    }
    c.set(2020, 1, 29);
    c.add(Calendar.YEAR, 1);
    show("feb 29 + year", c);
    c.set(2020, 1, 29);
    c.roll(Calendar.YEAR, -4);
    show("feb 29 roll year -4", c);
    // Days across daylight edges keep the wall-clock time; hours do not.
    TimeZone ny = TimeZone.getTimeZone("America/New_York");
    long[] edges = {1583566200000L, 1583652600000L, 1604125800000L, 1604208600000L};
    for (long t : edges) {
      for (int f : new int[] {Calendar.DAY_OF_MONTH, Calendar.HOUR_OF_DAY, Calendar.WEEK_OF_YEAR,
          Calendar.AM_PM}) {
        for (int n : new int[] {1, -1}) {
          GregorianCalendar e = new GregorianCalendar(ny);
          e.setTimeInMillis(t);
          e.add(f, n);
          GregorianCalendar r = new GregorianCalendar(ny);
          r.setTimeInMillis(t);
          r.roll(f, n);
          System.out.println("edge " + t + " " + NAMES[f] + " " + n + ": " + e.getTimeInMillis()
              + " " + r.getTimeInMillis());
        }
      }
    }
    for (int f : new int[] {Calendar.ZONE_OFFSET, Calendar.DST_OFFSET}) {
      try {
        c.add(f, 1);
        System.out.println("add " + NAMES[f]);
      } catch (IllegalArgumentException e) {
        System.out.println("add " + NAMES[f] + ": " + describe(e));
      }
      try {
        c.roll(f, 1);
        System.out.println("roll " + NAMES[f]);
      } catch (IllegalArgumentException e) {
        System.out.println("roll " + NAMES[f] + ": " + describe(e));
      }
    }
    c.add(Calendar.YEAR, 0);
    c.roll(Calendar.MONTH, true);
    c.roll(Calendar.MONTH, false);
    show("zero and boolean rolls", c);
  }

  static void cutover() {
    System.out.println("== cutover");
    GregorianCalendar c = new GregorianCalendar(TimeZone.getTimeZone("UTC"), Locale.US);
    for (long day = -141440; day <= -141400; day += 3) {
      c.setTimeInMillis(day * 86400000L);
      System.out.println(day + ": " + fields(c) + " " + c.getActualMaximum(Calendar.DAY_OF_YEAR)
          + " " + c.getActualMaximum(Calendar.DAY_OF_MONTH));
    }
    for (int d = 1; d <= 31; d += 2) {
      c.clear();
      c.set(1582, Calendar.OCTOBER, d);
      System.out.println("1582-10-" + d + ": " + c.getTimeInMillis() / 86400000L + " "
          + c.get(Calendar.DAY_OF_MONTH));
    }
    for (int y : new int[] {1500, 1582, 1600, 1700, 1900, 2000, 2100, -4, 4, 100}) {
      System.out.print(" " + y + "=" + c.isLeapYear(y));
    }
    System.out.println();
    long[] changes = {Long.MIN_VALUE, Long.MAX_VALUE, 0L, -12219292800000L + 86400000L * 365};
    for (long change : changes) {
      GregorianCalendar g = new GregorianCalendar(TimeZone.getTimeZone("UTC"), Locale.US);
      g.setGregorianChange(new Date(change));
      System.out.print(change + ": " + g.getGregorianChange().getTime());
      for (int y : new int[] {1500, 1900, 1970, 2000}) {
        g.clear();
        g.set(y, Calendar.MARCH, 1);
        System.out.print(" " + g.getTimeInMillis() / 86400000L + "/" + g.isLeapYear(y));
      }
      g.setTimeInMillis(0);
      System.out.println(" " + fields(g));
    }
    // Julian centuries and years BC.
    long[] old = {-62135596800000L, -62135596800001L, -62198755200000L, -100000000000000L,
        -30610224000000L};
    for (long t : old) {
      c.setTimeInMillis(t);
      System.out.println(t + ": " + fields(c));
    }
  }

  static void limits() {
    System.out.println("== limits");
    GregorianCalendar c = new GregorianCalendar(TimeZone.getTimeZone("UTC"), Locale.US);
    for (int f = 0; f < Calendar.FIELD_COUNT; f++) {
      System.out.println(NAMES[f] + " " + c.getMinimum(f) + " " + c.getGreatestMinimum(f) + " "
          + c.getLeastMaximum(f) + " " + c.getMaximum(f));
    }
    long[] dates = {1582502400000L, 1614556800000L, 1609459200000L, -62198755200000L, 0L,
        -12219292800000L, -12220000000000L};
    int[] fieldsToAsk = {Calendar.DAY_OF_MONTH, Calendar.DAY_OF_YEAR, Calendar.WEEK_OF_YEAR,
        Calendar.WEEK_OF_MONTH, Calendar.DAY_OF_WEEK_IN_MONTH, Calendar.YEAR, Calendar.HOUR,
        Calendar.ERA};
    for (long t : dates) {
      c.setTimeInMillis(t);
      System.out.print(t + ":");
      for (int f : fieldsToAsk) {
        if (f == Calendar.WEEK_OF_MONTH && t <= -12219292800000L) {
          continue; // the months around the cutover (tests/javarun/divergences.txt)
        }
        System.out.print(" " + c.getActualMinimum(f) + ".." + c.getActualMaximum(f));
      }
      System.out.println();
    }
  }

  static void weekDates() {
    System.out.println("== week dates");
    for (Locale l : new Locale[] {Locale.US, Locale.UK, Locale.forLanguageTag("ar")}) {
      GregorianCalendar c = new GregorianCalendar(TimeZone.getTimeZone("UTC"), l);
      c.setTimeInMillis(1577934000000L);
      System.out.println(l + " " + c.isWeekDateSupported());
      for (int[] w : new int[][] {{2020, 1, 1}, {2020, 53, 7}, {2021, 52, 4}, {2021, 1, 7},
          {2015, 53, 2}}) {
        c.setWeekDate(w[0], w[1], w[2]);
        System.out.println("  " + w[0] + "-W" + w[1] + "-" + w[2] + ": " + fields(c) + " "
            + c.getWeekYear() + " " + c.getWeeksInWeekYear());
      }
      c.setLenient(false);
      try {
        c.setWeekDate(2021, 60, 1);
        System.out.println("  strict: " + fields(c));
      } catch (IllegalArgumentException e) {
        System.out.println("  strict: " + describe(e));
      }
      try {
        c.setWeekDate(2021, 1, 8);
        System.out.println("  day 8: " + fields(c));
      } catch (IllegalArgumentException e) {
        System.out.println("  day 8: " + describe(e));
      }
    }
  }

  static void builders() {
    System.out.println("== builders");
    TimeZone utc = TimeZone.getTimeZone("UTC");
    Calendar[] built = {
      new Calendar.Builder().setTimeZone(utc).build(),
      new Calendar.Builder().setTimeZone(utc).setDate(2020, 1, 29).setTimeOfDay(13, 5, 7).build(),
      new Calendar.Builder().setTimeZone(utc).setInstant(1234567890123L).build(),
      new Calendar.Builder().setTimeZone(utc).setInstant(new Date(-1L)).build(),
      new Calendar.Builder().setTimeZone(utc).setFields(Calendar.YEAR, 2021,
          Calendar.DAY_OF_YEAR, 200, Calendar.HOUR, 3, Calendar.AM_PM, 1).build(),
      new Calendar.Builder().setTimeZone(TimeZone.getTimeZone("Asia/Tokyo"))
          .setLocale(Locale.UK).setDate(2021, 0, 1).build(),
      new Calendar.Builder().setTimeZone(utc).setWeekDefinition(2, 4).setDate(2021, 0, 3).build(),
      new Calendar.Builder().setTimeZone(utc).setCalendarType("iso8601").setDate(2021, 0, 3)
          .build(),
      new Calendar.Builder().setTimeZone(utc).setLocale(Locale.US).setWeekDate(2021, 1, 1)
          .build(),
      new Calendar.Builder().setTimeZone(utc).setLenient(true).setDate(2021, 13, 35).build(),
    };
    for (Calendar c : built) {
      System.out.println(c.getCalendarType() + " " + c.getTimeInMillis() + " " + fields(c) + " "
          + c.getFirstDayOfWeek() + " " + c.getMinimalDaysInFirstWeek() + " " + c.isLenient());
    }
    Runnable[] bad = {
      new Runnable() {
        public void run() {
          new Calendar.Builder().setInstant(0).set(Calendar.YEAR, 1);
        }
      },
      new Runnable() {
        public void run() {
          new Calendar.Builder().set(Calendar.YEAR, 1).setInstant(0);
        }
      },
      new Runnable() {
        public void run() {
          new Calendar.Builder().set(17, 1);
        }
      },
      new Runnable() {
        public void run() {
          new Calendar.Builder().setFields(1, 2, 3);
        }
      },
      new Runnable() {
        public void run() {
          new Calendar.Builder().setCalendarType("mayan");
        }
      },
      new Runnable() {
        public void run() {
          new Calendar.Builder().setCalendarType("gregory").setCalendarType("gregorian");
        }
      },
      new Runnable() {
        public void run() {
          new Calendar.Builder().setWeekDefinition(0, 1);
        }
      },
      new Runnable() {
        public void run() {
          new Calendar.Builder().setTimeZone(TimeZone.getTimeZone("UTC")).setLenient(false)
              .setDate(2021, 1, 30).build();
        }
      },
      new Runnable() {
        public void run() {
          new Calendar.Builder().setTimeZone(null);
        }
      },
    };
    for (Runnable r : bad) {
      try {
        r.run();
        System.out.println("no exception");
      } catch (RuntimeException e) {
        System.out.println(describe(e));
      }
    }
  }

  static void displayNames() {
    System.out.println("== display names");
    int[] fieldsWithNames = {Calendar.ERA, Calendar.MONTH, Calendar.DAY_OF_WEEK, Calendar.AM_PM,
        Calendar.YEAR};
    int[] styles = {Calendar.ALL_STYLES, Calendar.SHORT_FORMAT, Calendar.LONG_FORMAT,
        Calendar.NARROW_FORMAT, Calendar.SHORT_STANDALONE, Calendar.LONG_STANDALONE,
        Calendar.NARROW_STANDALONE};
    GregorianCalendar c = new GregorianCalendar(TimeZone.getTimeZone("UTC"), Locale.US);
    c.setTimeInMillis(1591000000000L);
    for (String tag : LOCALES) {
      Locale l = Locale.forLanguageTag(tag);
      for (int f : fieldsWithNames) {
        for (int s : styles) {
          Map<String, Integer> names = c.getDisplayNames(f, s, l);
          String one = s == Calendar.ALL_STYLES ? "" : " " + c.getDisplayName(f, s, l);
          System.out.println(tag + " " + NAMES[f] + " " + s + one + " "
              + (names == null ? null : new TreeMap<String, Integer>(names)));
        }
      }
    }
    for (int s : new int[] {3, 5, -1, 0x8000, 0x8003}) {
      try {
        System.out.println(s + " " + c.getDisplayName(Calendar.MONTH, s, Locale.US));
      } catch (IllegalArgumentException e) {
        System.out.println(s + " " + describe(e));
      }
      try {
        Map<String, Integer> names = c.getDisplayNames(Calendar.MONTH, s, Locale.US);
        System.out.println(s + " " + (names == null ? null : new TreeMap<String, Integer>(names)));
      } catch (IllegalArgumentException e) {
        System.out.println(s + " " + describe(e));
      }
    }
    try {
      c.getDisplayName(Calendar.MONTH, Calendar.LONG, null);
    } catch (NullPointerException e) {
      System.out.println("null locale: " + e.getClass().getName());
    }
    try {
      c.getDisplayName(Calendar.ALL_STYLES, Calendar.LONG, Locale.US);
      System.out.println("ALL_STYLES name: no exception");
    } catch (IllegalArgumentException e) {
      System.out.println("ALL_STYLES name: " + describe(e));
    }
  }

  static void comparisons() {
    System.out.println("== comparisons");
    TimeZone utc = TimeZone.getTimeZone("UTC");
    GregorianCalendar a = new GregorianCalendar(utc, Locale.US);
    a.setTimeInMillis(1000);
    GregorianCalendar b = (GregorianCalendar) a.clone();
    System.out.println(a.equals(b) + " " + (a.hashCode() == b.hashCode()) + " "
        + a.compareTo(b) + " " + a.before(b) + " " + a.after(b));
    b.add(Calendar.SECOND, 1);
    System.out.println(a.equals(b) + " " + a.compareTo(b) + " " + a.before(b) + " "
        + b.after(a) + " " + a.before(new Date(5000)));
    b.setTimeInMillis(1000);
    b.setLenient(false);
    System.out.println(a.equals(b));
    b.setLenient(true);
    b.setFirstDayOfWeek(Calendar.MONDAY);
    System.out.println(a.equals(b));
    b.setFirstDayOfWeek(Calendar.SUNDAY);
    b.setGregorianChange(new Date(0));
    System.out.println(a.equals(b) + " " + a.getTime().getTime());
    // toString shows the zone's own text: a SimpleTimeZone's is the same on both.
    TimeZone.setDefault(new SimpleTimeZone(3600000, "X"));
    GregorianCalendar c = new GregorianCalendar(2020, 1, 3);
    System.out.println(c);
    System.out.println(c.getTimeInMillis());
    System.out.println(c);
    c.set(Calendar.MONTH, 4);
    System.out.println(c);
    GregorianCalendar d = new GregorianCalendar(2020, 1, 3, 15, 4, 5);
    System.out.println(d.getTimeInMillis() + " " + d.get(Calendar.HOUR) + " "
        + d.get(Calendar.AM_PM));
    System.out.println(Calendar.getAvailableCalendarTypes().contains("gregory"));
    Locale[] available = Calendar.getAvailableLocales();
    StringBuilder tags = new StringBuilder();
    for (Locale l : available) {
      // Java 8's "iw" and "in" are java 17's "he" and "id" (tests/javarun/divergences.txt).
      String language = l.getLanguage().equals("iw") ? "he"
          : l.getLanguage().equals("in") ? "id" : l.getLanguage();
      tags.append(' ').append(language).append('_').append(l.getScript()).append('_')
          .append(l.getCountry()).append('_').append(l.getVariant()).append('_')
          .append(l.getUnicodeLocaleType("ca"));
    }
    System.out.println(available.length + tags.toString());
    // Formatter's %t over a Calendar: its own zone and fields, the Julian dates before the cutover.
    String[] zones = {"UTC", "America/New_York", "Asia/Kathmandu", "Europe/Dublin"};
    long[] times = {0L, 1604208600000L, 1583652600000L, -12219292800001L, -62198755200000L,
        1720000000123L};
    for (String z : zones) {
      for (long t : times) {
        GregorianCalendar g = new GregorianCalendar(TimeZone.getTimeZone(z), Locale.US);
        g.setTimeInMillis(t);
        System.out.println(String.format("%tc|%<tF|%<tD|%<tr|%<tZ|%<tz|%<tj|%<tB|%<tA|%<tY|%<tC"
            + "|%<ty|%<tL|%<tN|%<tp|%<Tp|%<ts|%<tQ|%<te|%<tk|%<tl|%<tI|%<th|%<Tb|%<tR|%<tT", g));
      }
    }
    GregorianCalendar julian = new GregorianCalendar(TimeZone.getTimeZone("UTC"), Locale.US);
    julian.setGregorianChange(new Date(Long.MAX_VALUE));
    julian.setTimeInMillis(0);
    System.out.println(String.format("%tF %<tA %<tj", julian));
  }
}
