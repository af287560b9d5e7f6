package sun.nio.cs;

import java.nio.charset.Charset;

/**
 * The charsets of this runtime, found by name or alias without regard to case. The three a
 * program starts with are made at once; the UTF-16 and UTF-32 family only when one is asked for,
 * so that start-up loads none of their classes.
 */
public final class StandardCharsets {
  private StandardCharsets() {}

  public static final Charset US_ASCII = new US_ASCII();
  public static final Charset ISO_8859_1 = new ISO_8859_1();
  public static final Charset UTF_8 = new UTF_8();

  private static final Charset[] FIRST = {US_ASCII, ISO_8859_1, UTF_8};

  /** The UTF-16 and UTF-32 charsets, made on first use. */
  public static final class Wide {
    private Wide() {}

    public static final Charset UTF_16BE = new UTF_16BE();
    public static final Charset UTF_16LE = new UTF_16LE();
    public static final Charset UTF_16 = new UTF_16();

    static final Charset[] ALL = {UTF_16, UTF_16BE, UTF_16LE, new UTF_16LE_BOM(), new UTF_32(),
        new UTF_32BE(), new UTF_32LE(), new UTF_32BE_BOM(), new UTF_32LE_BOM()};
  }

  /** The charset of that name or alias, or null. */
  public static Charset lookup(String name) {
    Charset cs = lookupIn(FIRST, name);
    return cs != null ? cs : lookupIn(Wide.ALL, name);
  }

  private static Charset lookupIn(Charset[] set, String name) {
    for (Charset cs : set) {
      if (cs.name().equalsIgnoreCase(name)) {
        return cs;
      }
    }
    for (Charset cs : set) {
      for (String alias : cs.aliases()) {
        if (alias.equalsIgnoreCase(name)) {
          return cs;
        }
      }
    }
    return null;
  }

  /** Every charset of the runtime. */
  public static Charset[] all() {
    Charset[] all = new Charset[FIRST.length + Wide.ALL.length];
    System.arraycopy(FIRST, 0, all, 0, FIRST.length);
    System.arraycopy(Wide.ALL, 0, all, FIRST.length, Wide.ALL.length);
    return all;
  }
}
