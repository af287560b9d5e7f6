import java.util.Date;
import java.util.SimpleTimeZone;
import java.util.TimeZone;

/**
 * SimpleTimeZone: every rule form (day of month, n-th and last weekday, weekday on or after and
 * on or before a day), the three time modes, southern-hemisphere rules, a start year, the legacy
 * getOffset form, the argument checks and their texts, toString, hashCode, equals, and the zone
 * as the default that Date prints in.
 */
public class SimpleTimeZones {
  interface Make {
    Object make();
  }

  static void attempt(String what, Make m) {
    try {
      Object o = m.make();
      System.out.println(what + ": " + o);
    } catch (RuntimeException e) {
      System.out.println(what + ": " + e);
    }
  }

  static void offsets(SimpleTimeZone z) {
    StringBuilder sb = new StringBuilder(z.getID()).append(':');
    // Hourly around each edge in 2024 (and a sample of other years), as minutes of offset.
    long[] edges = {Date.UTC(124, 2, 10, 0, 0, 0), Date.UTC(124, 10, 3, 0, 0, 0),
        Date.UTC(124, 2, 31, 0, 0, 0), Date.UTC(124, 9, 27, 0, 0, 0),
        Date.UTC(124, 3, 7, 0, 0, 0), Date.UTC(124, 9, 6, 0, 0, 0)};
    for (long edge : edges) {
      for (int h = -14; h <= 14; h += 1) {
        long t = edge + h * 3600000L;
        sb.append(' ').append(z.getOffset(t) / 60000).append(z.inDaylightTime(new Date(t))
            ? "d" : "");
      }
      sb.append(" |");
    }
    for (int y = -100; y <= 300; y += 37) {
      long t = Date.UTC(y, 6, 1, 0, 0, 0);
      long w = Date.UTC(y, 0, 15, 0, 0, 0);
      sb.append(' ').append(z.getOffset(t) / 60000).append('/').append(z.getOffset(w) / 60000);
    }
    System.out.println(sb);
    System.out.println("  " + z + " hash=" + z.hashCode() + " uses=" + z.useDaylightTime()
        + " observes=" + z.observesDaylightTime() + " dst=" + z.getDSTSavings());
  }

  public static void main(String[] args) {
    SimpleTimeZone la = new SimpleTimeZone(-28800000, "LA", 2, 8, -1, 7200000, 10, 1, -1,
        7200000, 3600000);
    SimpleTimeZone paris = new SimpleTimeZone(3600000, "Paris", 2, -1, 1, 3600000,
        SimpleTimeZone.UTC_TIME, 9, -1, 1, 3600000, SimpleTimeZone.UTC_TIME, 3600000);
    SimpleTimeZone sydney = new SimpleTimeZone(36000000, "Sydney", 9, 1, -1, 7200000,
        SimpleTimeZone.STANDARD_TIME, 3, 1, -1, 7200000, SimpleTimeZone.STANDARD_TIME, 3600000);
    SimpleTimeZone lordHowe = new SimpleTimeZone(37800000, "LordHowe", 9, 1, -1, 7200000, 3, 1,
        -1, 7200000, 1800000);
    SimpleTimeZone fixed = new SimpleTimeZone(19800000, "Fixed");
    SimpleTimeZone nth = new SimpleTimeZone(-10800000, "Nth", 3, 2, 7, 0, 9, -2, 3, 43200000);
    SimpleTimeZone onOrBefore = new SimpleTimeZone(7200000, "Before", 0, 0, 0, 0, 0, 0, 0, 0);
    onOrBefore.setStartRule(3, 7, 1, 3600000, false);
    onOrBefore.setEndRule(9, 20, 6, 86400000, true);
    SimpleTimeZone byDate = new SimpleTimeZone(-3600000, "ByDate");
    byDate.setStartRule(4, 15, 0);
    byDate.setEndRule(8, 15, 3600000);
    byDate.setStartYear(2000);
    byDate.setDSTSavings(7200000);
    for (SimpleTimeZone z : new SimpleTimeZone[] {la, paris, sydney, lordHowe, fixed, nth,
        onOrBefore, byDate}) {
      offsets(z);
    }
    System.out.println(la.getOffset(1, 2024, 2, 10, 1, 2 * 3600000 + 1800000) + " "
        + la.getOffset(1, 2024, 10, 3, 1, 3600000 + 1800000) + " "
        + la.getOffset(0, 2024, 6, 3, 1, 0) + " " + byDate.getOffset(1, 1999, 6, 1, 5, 0) + " "
        + byDate.getOffset(1, 2001, 6, 1, 1, 0));
    SimpleTimeZone copy = (SimpleTimeZone) la.clone();
    System.out.println(copy.equals(la) + " " + la.hasSameRules(copy) + " "
        + la.hasSameRules(new SimpleTimeZone(-28800000, "Other", 2, 8, -1, 7200000, 10, 1, -1,
            7200000)) + " " + la.equals(paris) + " " + fixed.hasSameRules(new SimpleTimeZone(
                19800000, "X")));
    copy.setRawOffset(0);
    System.out.println(copy.getRawOffset() + " " + copy.equals(la) + " " + la.getRawOffset());

    attempt("month 12", () -> new SimpleTimeZone(0, "X", 12, 1, 0, 0, 0, 1, 0, 0));
    attempt("start day 0", () -> new SimpleTimeZone(0, "X", 0, 0, 0, 0, 0, 1, 0, 0));
    attempt("weekday 8", () -> new SimpleTimeZone(0, "X", 0, 1, 8, 0, 0, 1, 0, 0));
    attempt("week 6", () -> new SimpleTimeZone(0, "X", 0, 6, 1, 0, 0, 1, 0, 0));
    attempt("week -6", () -> new SimpleTimeZone(0, "X", 0, -6, 1, 0, 0, 1, 0, 0));
    attempt("day 32", () -> new SimpleTimeZone(0, "X", 0, 32, 0, 0, 0, 1, 0, 0));
    attempt("time over", () -> new SimpleTimeZone(0, "X", 0, 1, 0, 86400001, 0, 1, 0, 0));
    attempt("time -1", () -> new SimpleTimeZone(0, "X", 0, 1, 0, -1, 0, 1, 0, 0));
    attempt("end month", () -> new SimpleTimeZone(0, "X", 0, 1, 0, 0, 12, 1, 0, 0));
    attempt("saving 0", () -> new SimpleTimeZone(0, "X", 0, 1, 0, 0, 0, 1, 0, 0, 0));
    attempt("saving -5", () -> new SimpleTimeZone(0, "X", 0, 1, 0, 0, 0, 1, 0, 0, -5));
    attempt("time mode 3", () -> new SimpleTimeZone(0, "X", 0, 1, 0, 0, 3, 0, 1, 0, 0, 0, 1)
        .toString());
    attempt("feb 29", () -> {
      new SimpleTimeZone(0, "X").setStartRule(1, 29, 0);
      return "set";
    });
    attempt("feb 28", () -> {
      new SimpleTimeZone(0, "X").setStartRule(1, 28, 0);
      return "set";
    });
    attempt("apr 31", () -> {
      new SimpleTimeZone(0, "X").setStartRule(3, 31, 0);
      return "set";
    });
    attempt("after 30", () -> {
      new SimpleTimeZone(0, "X").setEndRule(1, 30, 1, 0, false);
      return "set";
    });
    attempt("before -29", () -> {
      new SimpleTimeZone(0, "X").setStartRule(1, -29, -1, 0);
      return "set";
    });
    attempt("weekday -8", () -> {
      new SimpleTimeZone(0, "X").setStartRule(1, 5, -8, 0);
      return "set";
    });
    attempt("saving set 0", () -> {
      new SimpleTimeZone(0, "X").setDSTSavings(0);
      return "set";
    });
    attempt("null id", () -> new SimpleTimeZone(0, null));
    attempt("era 2", () -> la.getOffset(2, 2024, 1, 3, 1, 0));
    attempt("feb 30", () -> la.getOffset(1, 2024, 1, 30, 1, 0));
    attempt("month 13", () -> la.getOffset(1, 2024, 13, 3, 1, 0));
    attempt("weekday 0", () -> la.getOffset(1, 2024, 1, 3, 0, 0));
    attempt("millis", () -> la.getOffset(1, 2024, 1, 3, 1, 86400000));
    SimpleTimeZone half = new SimpleTimeZone(0, "X");
    half.setStartRule(3, 1, 0);
    System.out.println(half.useDaylightTime() + " " + half);
    half.setEndRule(9, 1, 0);
    System.out.println(half.useDaylightTime() + " " + half);

    TimeZone.setDefault(la);
    System.out.println(new Date(1720000000000L) + " " + new Date(1700000000000L) + " "
        + TimeZone.getDefault().getID() + " " + String.format("%tc", 1720000000000L));
    TimeZone.setDefault(null);
  }
}
