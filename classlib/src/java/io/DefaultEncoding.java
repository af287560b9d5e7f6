package java.io;

/** The encoding of text streams that name none: file.encoding when supported, else UTF-8. */
final class DefaultEncoding {
  private DefaultEncoding() {}

  static String name() {
    String name = System.getProperty("file.encoding");
    return name != null && isSupported(name) ? name : "UTF-8";
  }

  static boolean isSupported(String name) {
    try {
      "".getBytes(name);
      return true;
    } catch (UnsupportedEncodingException e) {
      return false;
    }
  }

  /** The historical name getEncoding reports for an encoding. */
  static String historicalName(String name) {
    String n = name.toUpperCase();
    if (n.startsWith("UTF")) {
      return "UTF8";
    }
    if (n.contains("8859") || n.contains("LATIN")) {
      return "ISO8859_1";
    }
    return "ASCII";
  }
}
