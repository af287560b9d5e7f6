package sun.misc;

/** The default time zone's offset, for packages outside java.util (zip entry times). */
public interface JavaUtilZoneAccess {
  /** Offset of the default zone from UTC, in seconds, at the instant. */
  int offsetSecondsAt(long millis);
}
