import java.util.Date;
import java.util.TimeZone;

/**
 * TimeZone and Date in the default zone and in named zones: offsets, daylight flags and names
 * across daylight-time edges and at historical instants, custom "GMT+hh:mm" ids, the legacy
 * getOffset form and its argument checks, Date's fields, setters, texts and Formatter's %t over
 * Date and long.
 */
public class TimeZones {
  // Instants around daylight edges and in history: 1900, wars, 1970, 2011's Samoa date-line
  // jump, 2024's edges, after 2037 (yearly rules), and before 1900 (the raw offset).
  static final long[] INSTANTS = {
    -5000000000000L, -2208988800001L, -2208988800000L, -1700000000000L, -1000000000000L,
    -800000000000L, 0L, 86399999L, 500000000000L, 1000000000000L, 1293840000000L,
    1325239200000L, 1325419200000L, 1710054000000L, 1710053999999L, 1711846800000L,
    1711846799999L, 1712415600000L, 1728136800000L, 1730613600000L, 1730613599999L,
    1720000000000L, 1798502399000L, 2200000000000L, 4000000000000L, 4010000000000L,
    253402300799000L,
  };

  static final String[] ZONES = {
    "UTC", "GMT", "Europe/Dublin", "Europe/London", "Europe/Berlin", "America/New_York",
    "America/Los_Angeles", "America/St_Johns", "Asia/Kolkata", "Asia/Kathmandu",
    "Australia/Lord_Howe", "Australia/Sydney", "Pacific/Apia", "Pacific/Chatham",
    "Africa/Casablanca", "America/Sao_Paulo", "Asia/Tokyo", "US/Eastern", "Etc/GMT-14",
  };

  public static void main(String[] args) {
    TimeZone def = TimeZone.getDefault();
    System.out.println("default " + def.getID() + " " + System.getProperty("user.timezone"));
    describe(def);
    for (String id : ZONES) {
      describe(TimeZone.getTimeZone(id));
    }
    customIds();
    legacyOffsets();
    dates();
  }

  static void describe(TimeZone z) {
    System.out.println(z.getID() + " raw=" + z.getRawOffset() + " dst=" + z.getDSTSavings()
        + " uses=" + z.useDaylightTime() + " names=" + z.getDisplayName(false, TimeZone.SHORT)
        + "/" + z.getDisplayName(true, TimeZone.SHORT));
    StringBuilder sb = new StringBuilder(" ");
    for (long t : INSTANTS) {
      sb.append(' ').append(z.getOffset(t) / 60000)
          .append(z.inDaylightTime(new Date(t)) ? "d" : "");
    }
    System.out.println(sb);
  }

  static void customIds() {
    String[] ids = {"GMT+5:30", "GMT+0530", "GMT+530", "GMT-5", "GMT+0", "GMT-00:00", "GMT+24",
        "GMT+23:59", "GMT+5:60", "GMT+123", "GMT5", "gmt+5", "utc", "GMT+05:3", "GMT+",
        "GMT-10", "GMT+12345", "Etc/GMT+5", "Nowhere/Else", ""};
    for (String id : ids) {
      TimeZone z = TimeZone.getTimeZone(id);
      System.out.println("[" + id + "] -> " + z.getID() + " " + z.getRawOffset() + " "
          + z.getDisplayName(false, TimeZone.SHORT) + " " + z.useDaylightTime());
    }
    try {
      TimeZone.getTimeZone((String) null);
      System.out.println("null id accepted");
    } catch (NullPointerException e) {
      System.out.println("null id: NullPointerException");
    }
    try {
      TimeZone.getTimeZone("UTC").getDisplayName(false, 2);
    } catch (IllegalArgumentException e) {
      System.out.println(e.getMessage());
    }
    System.out.println("ids at +05:30: " + String.join(",", TimeZone.getAvailableIDs(19800000)));
  }

  static void legacyOffsets() {
    TimeZone ny = TimeZone.getTimeZone("America/New_York");
    int[][] cases = {
      {1, 2024, 2, 10, 1, 2 * 3600000 + 1800000}, {1, 2024, 2, 10, 1, 3600000 + 1800000},
      {1, 2024, 10, 3, 1, 3600000 + 1800000}, {1, 2024, 10, 3, 1, 1800000},
      {0, 2024, 6, 3, 1, 0}, {1, 1850, 6, 3, 1, 0}, {1, 2024, 6, 15, 7, 86399999},
      {2, 2024, 2, 10, 1, 0}, {1, 2024, 12, 10, 1, 0}, {1, 2024, 1, 30, 1, 0},
      {1, 2023, 1, 29, 1, 0}, {1, 2024, 1, 29, 1, 0}, {1, 2024, 1, 1, 0, 0},
      {1, 2024, 1, 1, 8, 0}, {1, 2024, 1, 1, 1, 86400000}, {1, 2024, 1, 1, 1, -1},
    };
    for (int[] c : cases) {
      try {
        System.out.println("getOffset" + java.util.Arrays.toString(c) + " = "
            + ny.getOffset(c[0], c[1], c[2], c[3], c[4], c[5]));
      } catch (IllegalArgumentException e) {
        System.out.println("getOffset" + java.util.Arrays.toString(c) + ": " + e);
      }
    }
    TimeZone moved = (TimeZone) ny.clone();
    moved.setRawOffset(0);
    System.out.println("moved " + moved.getRawOffset() + " " + moved.getOffset(1720000000000L)
        + " " + moved.inDaylightTime(new Date(1720000000000L)) + " " + moved.equals(ny) + " "
        + ny.equals(TimeZone.getTimeZone("America/New_York")) + " "
        + ny.hasSameRules(TimeZone.getTimeZone("US/Eastern")) + " " + moved.hasSameRules(ny));
  }

  @SuppressWarnings("deprecation")
  static void dates() {
    for (long t : INSTANTS) {
      Date d = new Date(t);
      System.out.println(t + " " + d + " | " + d.toGMTString() + " | " + d.getYear() + "-"
          + d.getMonth() + "-" + d.getDate() + " " + d.getDay() + " " + d.getHours() + ":"
          + d.getMinutes() + ":" + d.getSeconds() + " tzo=" + d.getTimezoneOffset() + " | "
          + String.format("%tc|%<tz|%<tZ|%<tF %<tT", d) + " | " + String.format("%tc", t));
    }
    Date[] made = {
      new Date(124, 2, 10, 2, 30, 0), new Date(124, 2, 10, 1, 30), new Date(124, 10, 3, 1, 30),
      new Date(124, 10, 3, 0, 30), new Date(124, 0, 1), new Date(124, 13, 35, 25, 61, 61),
      new Date(-1800, 0, 1), new Date(-318, 9, 4), new Date(-318, 9, 15), new Date(0, 0, 0),
    };
    for (Date d : made) {
      System.out.println(d.getTime() + " " + d);
    }
    Date d = new Date(124, 0, 31, 12, 0, 0);
    d.setMonth(1);
    System.out.println("setMonth " + d);
    d.setDate(0);
    System.out.println("setDate " + d);
    d.setYear(100);
    d.setHours(-1);
    System.out.println("setYear setHours " + d);
    d.setMinutes(90);
    d.setSeconds(-30);
    System.out.println("setMinutes setSeconds " + d);
    System.out.println("UTC " + Date.UTC(124, 1, 29, 23, 59, 59) + " " + Date.UTC(70, 0, 1, 0, 0, 0)
        + " " + Date.UTC(-1900, 0, 1, 0, 0, 0));
    Date a = new Date(1000);
    Date b = new Date(2000);
    System.out.println(a.before(b) + " " + a.after(b) + " " + a.compareTo(b) + " "
        + b.compareTo(a) + " " + a.equals(new Date(1000)) + " " + a.hashCode() + " "
        + new Date(-1L << 40).hashCode() + " " + a.equals(b) + " " + ((Date) a.clone()).getTime());
    a.setTime(5);
    System.out.println(a.getTime());
    extremes();
  }

  /** The ends of the long range, the years around 1 AD and the cutover, wrapping field sums. */
  @SuppressWarnings("deprecation")
  static void extremes() {
    long[] ts = {Long.MIN_VALUE, Long.MAX_VALUE, -62135769600001L, -62135769600000L,
        -62200000000000L, -100000000000000L, -12219292800001L, -12219292800000L,
        253402300800000L, 1L << 50, -(1L << 50), 9223372036854775L * 1000};
    for (long t : ts) {
      Date d = new Date(t);
      System.out.println(t + " " + d + " | " + d.toGMTString() + " | " + d.getYear() + " "
          + d.getMonth() + " " + d.getDate() + " " + d.getDay() + " " + d.getHours());
    }
    Date x = new Date(-3000, 0, 1);
    System.out.println(x.getTime() + " " + x);
    System.out.println(new Date(Integer.MAX_VALUE, 0, 1).getTime() + " "
        + Date.UTC(Integer.MIN_VALUE, Integer.MIN_VALUE, Integer.MIN_VALUE, 0, 0, 0));
  }
}
