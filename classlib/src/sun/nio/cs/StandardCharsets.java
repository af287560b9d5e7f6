package sun.nio.cs;

import java.nio.charset.Charset;

/** The charsets of this runtime, found by name or alias without regard to case. */
public final class StandardCharsets {
  private StandardCharsets() {}

  public static final Charset US_ASCII = new US_ASCII();
  public static final Charset ISO_8859_1 = new ISO_8859_1();
  public static final Charset UTF_8 = new UTF_8();
  public static final Charset UTF_16BE = new UTF_16BE();
  public static final Charset UTF_16LE = new UTF_16LE();
  public static final Charset UTF_16 = new UTF_16();

  private static final Charset[] ALL = {US_ASCII, ISO_8859_1, UTF_8, UTF_16, UTF_16BE, UTF_16LE,
      new UTF_16LE_BOM(), new UTF_32(), new UTF_32BE(), new UTF_32LE(), new UTF_32BE_BOM(),
      new UTF_32LE_BOM()};

  /** The charset of that name or alias, or null. */
  public static Charset lookup(String name) {
    for (Charset cs : ALL) {
      if (cs.name().equalsIgnoreCase(name)) {
        return cs;
      }
    }
    for (Charset cs : ALL) {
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
    return ALL.clone();
  }
}
