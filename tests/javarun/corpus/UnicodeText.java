/**
 * Text beyond Latin-1: classification, case mapping of strings (special casings, final sigma),
 * case-insensitive comparison and the parsing of non-ASCII digits. Where Java 8's Unicode 6.2
 * answers otherwise than java 17 (U+180E, the Georgian and Cherokee case pairs, surrogate pairs
 * in case-insensitive comparison) tests/classlib/unicode holds Java 8's answers.
 */
public class UnicodeText {
  static String units(String s) {
    StringBuilder sb = new StringBuilder();
    for (int i = 0; i < s.length(); i++) {
      sb.append(Integer.toHexString(s.charAt(i))).append(' ');
    }
    return sb.toString().trim();
  }

  public static void main(String[] args) {
    System.out.println(Character.isLetter('\u03b1') + " " + Character.isDigit('\u0663') + " "
        + Character.isWhitespace('\u2003') + " " + Character.isSpaceChar('\u3000') + " "
        + Character.getType(0x1f600) + " " + Character.isIdeographic(0x4e00) + " "
        + Character.isAlphabetic(0x0905) + " " + Character.getNumericValue('\u216c') + " "
        + Character.getNumericValue('\u00bd') + " " + Character.digit('\u0669', 10) + " "
        + Character.getDirectionality('\u05d0') + " " + Character.isMirrored('\u2208'));
    String[] texts = {"\u03b1\u03b2\u03b3", "\u0391\u03a3", "\u0130", "stra\u00dfe",
        "\u0149", "\ufb03", "\u0390", "\u1f80", "\u039f\u0394\u039f\u03a3 \u03a3\u039f\u03a6\u039f\u03a3.",
        "A\u03a3'\u03a3B", "\u03a3", "\u03a3\u03a3", "a\u03a3\u0301", "\u00ff\u0178\u00b5", "I\u0131i\u0130", "\u01c5\u01c4\u01c6",
        "\u1e9e\u00df"};
    for (String t : texts) {
      String upper = t.toUpperCase();
      String lower = t.toLowerCase();
      System.out.println(units(t) + " | " + units(upper) + " | " + units(lower) + " | "
          + t.equalsIgnoreCase(upper) + " "
          + t.equalsIgnoreCase(lower) + " " + Integer.signum(t.compareToIgnoreCase(upper))
          + " " + t.regionMatches(true, 0, lower, 0, Math.min(t.length(), lower.length())));
    }
    System.out.println("\u03a9".equalsIgnoreCase("\u03c9") + " " + "\u0399".equalsIgnoreCase("\u1fbe")
        + " " + "\u212b".equalsIgnoreCase("\u00e5") + " " + "K".equalsIgnoreCase("\u212a"));
    System.out.println(Integer.parseInt("\u0661\u0662\u0663") + " " + Long.parseLong("-\u0967\u0968")
        + " " + Integer.parseInt("\uff11\uff10", 16));
    System.out.println(Character.getName('\u00e9') + " / " + Character.getName(0x1f600) + " / "
        + Character.getName(0xac01) + " / " + Character.getName(0x378) + " / "
        + Character.UnicodeBlock.of('\u0416') + " " + Character.UnicodeBlock.forName("Basic Latin")
        + " " + Character.UnicodeScript.of('\u0416') + " " + Character.UnicodeScript.forName("arab"));
  }
}
