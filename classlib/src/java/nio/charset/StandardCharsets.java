package java.nio.charset;

/** The charsets every Java runtime supports. */
public final class StandardCharsets {
  private StandardCharsets() {}

  public static final Charset US_ASCII = sun.nio.cs.StandardCharsets.US_ASCII;
  public static final Charset ISO_8859_1 = sun.nio.cs.StandardCharsets.ISO_8859_1;
  public static final Charset UTF_8 = sun.nio.cs.StandardCharsets.UTF_8;
  public static final Charset UTF_16BE = sun.nio.cs.StandardCharsets.Wide.UTF_16BE;
  public static final Charset UTF_16LE = sun.nio.cs.StandardCharsets.Wide.UTF_16LE;
  public static final Charset UTF_16 = sun.nio.cs.StandardCharsets.Wide.UTF_16;
}
