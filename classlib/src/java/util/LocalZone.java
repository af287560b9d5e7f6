package java.util;

/**
 * Temporary seam until java.util.TimeZone lands: the default time zone's offset and short name at
 * an instant, from the kernel's {@code describe}, which asks the C library (TZ, else
 * /etc/localtime, chosen as java chooses its default zone). Formatter's date and time conversions
 * read it.
 */
final class LocalZone {
  /** Offset from UTC in seconds at the instant. */
  final int offsetSeconds;
  /** The zone's short name at the instant ("CET", "CEST", "GMT+05:00"). */
  final String name;

  static {
    sun.misc.SharedSecrets.setJavaUtilZoneAccess(new sun.misc.JavaUtilZoneAccess() {
      @Override
      public int offsetSecondsAt(long millis) {
        return at(millis).offsetSeconds;
      }
    });
  }

  private LocalZone(int offsetSeconds, String name) {
    this.offsetSeconds = offsetSeconds;
    this.name = name;
  }

  /**
   * The default zone at {@code millis}. A {@code user.timezone} other than the C library's zone
   * is honoured for "UTC" and "GMT" and refused otherwise, since no zone rules are carried yet.
   */
  static LocalZone at(long millis) {
    String text = describe(millis);
    int first = text.indexOf(',');
    int second = text.indexOf(',', first + 1);
    int third = text.indexOf(',', second + 1);
    String zone = text.substring(third + 1);
    String property = System.getProperty("user.timezone");
    if (property != null && !property.isEmpty() && !property.equals(zone)) {
      if (property.equals("UTC") || property.equals("GMT")) {
        return new LocalZone(0, property);
      }
      throw new UnsupportedOperationException(
          "user.timezone=" + property + " is not read before java.util.TimeZone is built");
    }
    return new LocalZone(Integer.parseInt(text.substring(0, first)),
        text.substring(second + 1, third));
  }

  /**
   * "offset seconds,daylight 0 or 1,short name,zone id" at the instant, the id empty when TZ
   * names no zone.
   */
  private static native String describe(long millis);
}
