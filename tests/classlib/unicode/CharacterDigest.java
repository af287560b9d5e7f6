/**
 * Prints what Character and String answer about every code point, for a comparison of two
 * runtimes. Compiled with --release 8 and run on qrun and on java 17.
 *
 * <pre>
 *   CharacterDigest digest                 one line per property and 4096 code points:
 *                                          "property chunk hash"
 *   CharacterDigest detail p:chunk ...     one line per code point of each named chunk:
 *                                          "property codepoint value"
 * </pre>
 */
public class CharacterDigest {
  static final String[] PROPERTIES = {
    "getType", "isLetter", "isDigit", "isLetterOrDigit", "isAlphabetic", "isIdeographic",
    "isUpperCase", "isLowerCase", "isTitleCase", "isWhitespace", "isSpaceChar", "isDefined",
    "isJavaIdentifierStart", "isJavaIdentifierPart", "isUnicodeIdentifierStart",
    "isUnicodeIdentifierPart", "isIdentifierIgnorable", "isMirrored", "toUpperCase",
    "toLowerCase", "toTitleCase", "charToUpperCase", "charToLowerCase", "charToTitleCase",
    "digit", "getNumericValue", "getDirectionality", "block", "script", "getName",
    "stringUpper", "stringLower", "equalsIgnoreCase", "reWordU", "reSpaceU", "reDigitU",
    "rePrintU", "reGraphU", "reXDigitU", "reBlankU", "reBoundU", "reOther", "reAlphabetic",
    "reWhiteSpace", "rePunctuation", "reCasedLetter", "reLowerI", "reFold"
  };

  /** The patterns of the re* properties, each matched against the code point alone. */
  static final java.util.Map<String, java.util.regex.Matcher> MATCHERS =
      new java.util.HashMap<String, java.util.regex.Matcher>();

  static {
    String[][] patterns = {
      {"reWordU", "(?U)\\w"}, {"reSpaceU", "(?U)\\s"}, {"reDigitU", "(?U)\\d"},
      {"rePrintU", "(?U)\\p{Print}"}, {"reGraphU", "(?U)\\p{Graph}"},
      {"reXDigitU", "(?U)\\p{XDigit}"}, {"reBlankU", "(?U)\\p{Blank}"},
      {"reBoundU", "(?U)\\b.*"}, {"reOther", "\\p{C}"},
      {"reAlphabetic", "\\p{IsAlphabetic}"}, {"reWhiteSpace", "\\p{IsWhite_Space}"},
      {"rePunctuation", "\\p{IsPunctuation}"}, {"reCasedLetter", "\\p{LC}"},
      {"reLowerI", "(?iu)\\p{Lower}"},
    };
    for (String[] p : patterns) {
      MATCHERS.put(p[0], java.util.regex.Pattern.compile(p[1]).matcher(""));
    }
  }

  static final int CHUNK = 4096;

  static String value(String property, int cp) {
    char c = (char) cp;
    boolean bmp = cp < 0x10000;
    switch (property) {
      case "getType": return "" + Character.getType(cp);
      case "isLetter": return "" + Character.isLetter(cp);
      case "isDigit": return "" + Character.isDigit(cp);
      case "isLetterOrDigit": return "" + Character.isLetterOrDigit(cp);
      case "isAlphabetic": return "" + Character.isAlphabetic(cp);
      case "isIdeographic": return "" + Character.isIdeographic(cp);
      case "isUpperCase": return "" + Character.isUpperCase(cp);
      case "isLowerCase": return "" + Character.isLowerCase(cp);
      case "isTitleCase": return "" + Character.isTitleCase(cp);
      case "isWhitespace": return "" + Character.isWhitespace(cp);
      case "isSpaceChar": return "" + Character.isSpaceChar(cp);
      case "isDefined": return "" + Character.isDefined(cp);
      case "isJavaIdentifierStart": return "" + Character.isJavaIdentifierStart(cp);
      case "isJavaIdentifierPart": return "" + Character.isJavaIdentifierPart(cp);
      case "isUnicodeIdentifierStart": return "" + Character.isUnicodeIdentifierStart(cp);
      case "isUnicodeIdentifierPart": return "" + Character.isUnicodeIdentifierPart(cp);
      case "isIdentifierIgnorable": return "" + Character.isIdentifierIgnorable(cp);
      case "isMirrored": return "" + Character.isMirrored(cp);
      case "toUpperCase": return Integer.toHexString(Character.toUpperCase(cp));
      case "toLowerCase": return Integer.toHexString(Character.toLowerCase(cp));
      case "toTitleCase": return Integer.toHexString(Character.toTitleCase(cp));
      case "charToUpperCase": return bmp ? Integer.toHexString(Character.toUpperCase(c)) : "-";
      case "charToLowerCase": return bmp ? Integer.toHexString(Character.toLowerCase(c)) : "-";
      case "charToTitleCase": return bmp ? Integer.toHexString(Character.toTitleCase(c)) : "-";
      case "digit": {
        StringBuilder sb = new StringBuilder();
        for (int radix = 2; radix <= 36; radix += 17) {
          sb.append(Character.digit(cp, radix)).append(',');
        }
        return sb.toString();
      }
      case "getNumericValue": return "" + Character.getNumericValue(cp);
      case "getDirectionality": return "" + Character.getDirectionality(cp);
      case "block": return "" + Character.UnicodeBlock.of(cp);
      case "script": return "" + Character.UnicodeScript.of(cp);
      case "getName": return "" + Character.getName(cp);
      case "stringUpper": return hex(new String(Character.toChars(cp)).toUpperCase());
      case "stringLower": return hex(new String(Character.toChars(cp)).toLowerCase());
      case "equalsIgnoreCase": {
        String s = new String(Character.toChars(cp));
        String u = new String(Character.toChars(Character.toUpperCase(cp)));
        String l = new String(Character.toChars(Character.toLowerCase(cp)));
        return s.equalsIgnoreCase(u) + "," + s.equalsIgnoreCase(l) + "," + u.compareToIgnoreCase(l);
      }
      case "reFold": {
        // The code point as a case-insensitive Unicode literal against its three case forms
        // (the BMP and the Deseret letters: a pattern per code point costs a compilation).
        if (cp >= 0x10500) {
          return "-";
        }
        java.util.regex.Pattern p = java.util.regex.Pattern.compile(
            "(?iu)" + java.util.regex.Pattern.quote(new String(Character.toChars(cp))));
        return p.matcher(new String(Character.toChars(Character.toUpperCase(cp)))).matches() + ","
            + p.matcher(new String(Character.toChars(Character.toLowerCase(cp)))).matches() + ","
            + p.matcher(new String(Character.toChars(Character.toTitleCase(cp)))).matches();
      }
      default: {
        java.util.regex.Matcher m = MATCHERS.get(property);
        if (m == null) {
          throw new IllegalArgumentException(property);
        }
        return "" + m.reset(new String(Character.toChars(cp))).matches();
      }
    }
  }

  static String hex(String s) {
    StringBuilder sb = new StringBuilder();
    for (int i = 0; i < s.length(); i++) {
      sb.append(Integer.toHexString(s.charAt(i))).append(' ');
    }
    return sb.toString();
  }

  public static void main(String[] args) {
    StringBuilder out = new StringBuilder();
    if (args.length >= 1 && args[0].equals("digest")) {
      for (String p : PROPERTIES) {
        for (int chunk = 0; chunk < 0x110000 / CHUNK; chunk++) {
          long h = 0xcbf29ce484222325L;
          for (int cp = chunk * CHUNK; cp < (chunk + 1) * CHUNK; cp++) {
            String v = value(p, cp);
            for (int i = 0; i < v.length(); i++) {
              h = (h ^ v.charAt(i)) * 0x100000001b3L;
            }
            h = (h ^ ';') * 0x100000001b3L;
          }
          out.append(p).append(' ').append(chunk).append(' ').append(Long.toHexString(h))
              .append('\n');
        }
        System.out.print(out);
        out.setLength(0);
      }
    } else if (args.length >= 1 && args[0].equals("detail")) {
      for (int a = 1; a < args.length; a++) {
        int colon = args[a].indexOf(':');
        String p = args[a].substring(0, colon);
        int chunk = Integer.parseInt(args[a].substring(colon + 1));
        for (int cp = chunk * CHUNK; cp < (chunk + 1) * CHUNK; cp++) {
          out.append(p).append(' ').append(Integer.toHexString(cp)).append(' ')
              .append(value(p, cp)).append('\n');
        }
        System.out.print(out);
        out.setLength(0);
      }
    } else {
      System.err.println("usage: CharacterDigest digest | detail property:chunk...");
      System.exit(2);
    }
  }
}
