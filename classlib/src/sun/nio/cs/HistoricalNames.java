package sun.nio.cs;

import java.nio.charset.Charset;

/** The names that InputStreamReader.getEncoding and OutputStreamWriter.getEncoding report. */
public final class HistoricalNames {
  private HistoricalNames() {}

  public static String of(Charset cs) {
    String n = cs.name();
    switch (n) {
      case "UTF-8":
        return "UTF8";
      case "US-ASCII":
        return "ASCII";
      case "ISO-8859-1":
        return "ISO8859_1";
      case "UTF-16BE":
        return "UnicodeBigUnmarked";
      case "UTF-16LE":
        return "UnicodeLittleUnmarked";
      case "x-UTF-16LE-BOM":
        return "UnicodeLittle";
      default:
        return n;
    }
  }
}
