import java.io.UnsupportedEncodingException;

/**
 * Latin-1 and supplementary characters on standard output in the locale's encoding (the corpus
 * runs under LC_ALL=C.UTF-8), in arguments, and through the UTF-8 and ISO-8859-1 codecs, with
 * lone surrogates replaced.
 */
public class Unicode {
  static String hex(byte[] bytes) {
    StringBuilder out = new StringBuilder();
    for (byte b : bytes) {
      out.append(Integer.toHexString(b & 0xff)).append(' ');
    }
    return out.toString().trim();
  }

  public static void main(String[] args) throws UnsupportedEncodingException {
    String latin = "gr\u00f6\u00dfe \u00e9t\u00e9 \u00ff \u00a9 \u00bd";
    String smiley = "\ud83d\ude00";
    String clef = new String(Character.toChars(0x1d11e));
    System.out.println(latin);
    System.out.println(smiley + " " + clef + " " + smiley.length() + " "
        + smiley.codePointCount(0, smiley.length()) + " " + Integer.toHexString(
        smiley.codePointAt(0)) + " " + Integer.toHexString(clef.codePointBefore(2)));
    System.out.println(Character.isHighSurrogate(smiley.charAt(0)) + " "
        + Character.isLowSurrogate(smiley.charAt(1)) + " " + Character.isSurrogate('a') + " "
        + Character.charCount(0x1f600) + " " + Character.toCodePoint('\ud83d', '\ude00') + " "
        + Character.isSupplementaryCodePoint(0x10000) + " " + Character.isValidCodePoint(0x110000));
    System.out.println(hex(latin.getBytes("UTF-8")));
    System.out.println(hex(smiley.getBytes("UTF-8")) + " | " + hex(latin.getBytes("ISO-8859-1")));
    System.out.println(hex("a\ud800b".getBytes("UTF-8")) + " | " + hex("\udc00".getBytes(
        "ISO-8859-1")) + " | " + hex(smiley.getBytes("ISO-8859-1")));
    byte[] utf8 = {(byte) 0xc3, (byte) 0xa9, (byte) 0xf0, (byte) 0x9f, (byte) 0x98, (byte) 0x80};
    String decoded = new String(utf8, "UTF-8");
    System.out.println(decoded + " " + decoded.length() + " " + decoded.equals("\u00e9" + smiley));
    String reversed = new StringBuilder("a" + smiley + "b").reverse().toString();
    System.out.println(reversed + " " + reversed.equals("b" + smiley + "a"));
    System.out.println("lone " + "x\ud800y" + " " + "\udc00");
    System.out.println(latin.toUpperCase() + " " + "\u00c9T\u00c9".toLowerCase() + " "
        + latin.indexOf('\u00df') + " " + (smiley + "z").indexOf(0x1f600) + " "
        + (smiley + "z").indexOf('z'));
    System.out.println(System.getProperty("file.encoding") + " " + args.length);
    for (String arg : args) {
      System.out.println(arg + " " + arg.length() + " " + hex(arg.getBytes("UTF-8")));
    }
  }
}
