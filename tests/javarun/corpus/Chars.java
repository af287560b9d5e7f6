/** Character properties of Latin-1 and of surrogates and supplementary code points. */
public class Chars {
  public static void main(String[] args) {
    for (int c = 0; c < 256; c++) {
      char ch = (char) c;
      StringBuilder sb = new StringBuilder();
      sb.append(Integer.toHexString(c)).append(' ').append(Character.getType(ch)).append(' ')
          .append(Character.isLetter(ch) ? 'L' : '-').append(Character.isDigit(ch) ? 'D' : '-')
          .append(Character.isLetterOrDigit(ch) ? 'A' : '-')
          .append(Character.isUpperCase(ch) ? 'U' : '-')
          .append(Character.isLowerCase(ch) ? 'l' : '-')
          .append(Character.isWhitespace(ch) ? 'W' : '-')
          .append(Character.isSpaceChar(ch) ? 'S' : '-')
          .append(Character.isISOControl(ch) ? 'C' : '-')
          .append(Character.isJavaIdentifierStart(ch) ? 'J' : '-')
          .append(Character.isJavaIdentifierPart(ch) ? 'j' : '-')
          .append(Character.isIdentifierIgnorable(ch) ? 'I' : '-')
          .append(Character.isAlphabetic(c) ? 'a' : '-')
          .append(Character.isUnicodeIdentifierStart(ch) ? 'N' : '-')
          // U+00B7 continues a Unicode identifier on java 17 (UAX #31), not on Java 8: the
          // full-range test (tests/classlib/unicode) holds Java 8's answer.
          .append(c == 0xb7 ? '?' : Character.isUnicodeIdentifierPart(ch) ? 'n' : '-')
          .append(Character.isMirrored(ch) ? 'M' : '-')
          .append(Character.isDefined(ch) ? 'd' : '-')
          .append(' ').append(Integer.toHexString(Character.toUpperCase(c))).append(' ')
          .append(Integer.toHexString(Character.toLowerCase(c))).append(' ')
          .append(Integer.toHexString(Character.toTitleCase(c))).append(' ')
          .append(Integer.toHexString(Character.toUpperCase(ch))).append(' ')
          .append(Character.digit(ch, 16)).append(' ').append(Character.digit(ch, 36))
          .append(' ').append(Character.getNumericValue(ch));
      System.out.println(sb);
    }
    for (int radix = 0; radix <= 37; radix++) {
      StringBuilder sb = new StringBuilder("forDigit " + radix + ":");
      for (int d = -1; d <= 36; d++) {
        char f = Character.forDigit(d, radix);
        sb.append(f == 0 ? '_' : f);
      }
      System.out.println(sb + " " + Character.digit('7', radix) + Character.digit('z', radix));
    }
    int[] cps = {0, 0x7f, 0xffff, 0x10000, 0x1f600, 0x10ffff, 0x110000, -1};
    for (int cp : cps) {
      StringBuilder sb = new StringBuilder(Integer.toHexString(cp) + ":");
      sb.append(Character.isValidCodePoint(cp)).append(' ').append(Character.isBmpCodePoint(cp))
          .append(' ').append(Character.isSupplementaryCodePoint(cp)).append(' ')
          .append(Character.charCount(cp));
      if (Character.isValidCodePoint(cp)) {
        char[] units = Character.toChars(cp);
        sb.append(' ').append(units.length);
        for (char u : units) {
          sb.append(' ').append(Integer.toHexString(u)).append(Character.isHighSurrogate(u))
              .append(Character.isLowSurrogate(u)).append(Character.isSurrogate(u));
        }
        if (units.length == 2) {
          sb.append(' ').append(Integer.toHexString(Character.toCodePoint(units[0], units[1])))
              .append(' ').append(Character.isSurrogatePair(units[0], units[1])).append(' ')
              .append(Integer.toHexString(Character.highSurrogate(cp))).append(' ')
              .append(Integer.toHexString(Character.lowSurrogate(cp)));
        }
      } else {
        try {
          Character.toChars(cp);
        } catch (IllegalArgumentException e) {
          sb.append(" IAE");
        }
      }
      System.out.println(sb);
    }
    String mixed = "a\ud83d\ude00b\udc00\ud800c";
    for (int i = 0; i < mixed.length(); i++) {
      System.out.print(Integer.toHexString(Character.codePointAt(mixed, i)) + ","
          + Integer.toHexString(Character.codePointBefore(mixed, i + 1)) + " ");
    }
    System.out.println(Character.codePointCount(mixed, 0, mixed.length()) + " "
        + Character.offsetByCodePoints(mixed, 0, 3) + " " + Character.offsetByCodePoints(mixed, 7, -3)
        + " " + Character.getType('\ud800') + " " + Character.getType('\ue000') + " "
        + Character.reverseBytes('\u1234') + " " + (int) Character.MAX_VALUE + " "
        + Character.valueOf('x').compareTo('z') + " " + Character.toString('q') + " "
        + Character.digit('\uff21', 16) + " " + Character.digit('\uff19', 10));
  }
}
