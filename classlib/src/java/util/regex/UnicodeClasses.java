package java.util.regex;

/**
 * The Unicode side of character classes: general categories, scripts, blocks, the binary
 * properties and the java.lang.Character classes after \p, and the Unicode forms of \d \s \w,
 * \b and the POSIX classes under UNICODE_CHARACTER_CLASS. Loaded by the first pattern that
 * names one of them.
 */
final class UnicodeClasses {
  private UnicodeClasses() {}

  /** A set of general categories, one bit per Character.getType value. */
  static CharPredicate categories(final int mask) {
    return new CharPredicate() {
      boolean is(int ch) {
        return ((1 << Character.getType(ch)) & mask) != 0;
      }
    };
  }

  private static int bit(int type) {
    return 1 << type;
  }

  static final int LETTERS = bit(Character.UPPERCASE_LETTER) | bit(Character.LOWERCASE_LETTER)
      | bit(Character.TITLECASE_LETTER) | bit(Character.MODIFIER_LETTER)
      | bit(Character.OTHER_LETTER);
  static final int MARKS = bit(Character.NON_SPACING_MARK) | bit(Character.ENCLOSING_MARK)
      | bit(Character.COMBINING_SPACING_MARK);
  static final int NUMBERS = bit(Character.DECIMAL_DIGIT_NUMBER) | bit(Character.LETTER_NUMBER)
      | bit(Character.OTHER_NUMBER);
  static final int SEPARATORS = bit(Character.SPACE_SEPARATOR) | bit(Character.LINE_SEPARATOR)
      | bit(Character.PARAGRAPH_SEPARATOR);
  static final int OTHERS = bit(Character.CONTROL) | bit(Character.FORMAT)
      | bit(Character.PRIVATE_USE) | bit(Character.SURROGATE) | bit(Character.UNASSIGNED);
  static final int PUNCTUATION = bit(Character.DASH_PUNCTUATION)
      | bit(Character.START_PUNCTUATION) | bit(Character.END_PUNCTUATION)
      | bit(Character.CONNECTOR_PUNCTUATION) | bit(Character.OTHER_PUNCTUATION)
      | bit(Character.INITIAL_QUOTE_PUNCTUATION) | bit(Character.FINAL_QUOTE_PUNCTUATION);
  static final int SYMBOLS = bit(Character.MATH_SYMBOL) | bit(Character.CURRENCY_SYMBOL)
      | bit(Character.MODIFIER_SYMBOL) | bit(Character.OTHER_SYMBOL);

  private static final String[] CATEGORY_NAMES = {
    "Cn", "Lu", "Ll", "Lt", "Lm", "Lo", "Mn", "Me", "Mc", "Nd", "Nl", "No", "Zs", "Zl", "Zp",
    "Cc", "Cf", null, "Co", "Cs", "Pd", "Ps", "Pe", "Pc", "Po", "Sm", "Sc", "Sk", "So", "Pi",
    "Pf"
  };

  /** A general category or a group of them by its short name ("Lu", "L", "LC"), or null. */
  static CharPredicate category(String name) {
    for (int t = 0; t < CATEGORY_NAMES.length; t++) {
      if (name.equals(CATEGORY_NAMES[t])) {
        return categories(bit(t));
      }
    }
    switch (name) {
      case "L":
        return categories(LETTERS);
      case "M":
        return categories(MARKS);
      case "N":
        return categories(NUMBERS);
      case "Z":
        return categories(SEPARATORS);
      case "C":
        return categories(OTHERS);
      case "P":
        return categories(PUNCTUATION);
      case "S":
        return categories(SYMBOLS);
      case "LC":
        return categories(bit(Character.UPPERCASE_LETTER) | bit(Character.LOWERCASE_LETTER)
            | bit(Character.TITLECASE_LETTER));
      case "LD":
        return categories(LETTERS | bit(Character.DECIMAL_DIGIT_NUMBER));
      default:
        return null;
    }
  }

  // The binary properties, by number.
  static final int ALPHABETIC = 0;
  static final int LETTER = 1;
  static final int IDEOGRAPHIC = 2;
  static final int LOWERCASE = 3;
  static final int UPPERCASE = 4;
  static final int TITLECASE = 5;
  static final int WHITE_SPACE = 6;
  static final int CONTROL = 7;
  static final int PUNCT = 8;
  static final int HEX_DIGIT = 9;
  static final int ASSIGNED = 10;
  static final int NONCHARACTER_CODE_POINT = 11;
  static final int DIGIT = 12;
  static final int ALNUM = 13;
  static final int BLANK = 14;
  static final int GRAPH = 15;
  static final int PRINT = 16;
  static final int WORD = 17;
  static final int JOIN_CONTROL = 18;

  static boolean has(int property, int ch) {
    switch (property) {
      case ALPHABETIC:
        return Character.isAlphabetic(ch);
      case LETTER:
        return Character.isLetter(ch);
      case IDEOGRAPHIC:
        return Character.isIdeographic(ch);
      case LOWERCASE:
        return Character.isLowerCase(ch);
      case UPPERCASE:
        return Character.isUpperCase(ch);
      case TITLECASE:
        return Character.isTitleCase(ch);
      case WHITE_SPACE:
        return (ch >= 0x9 && ch <= 0xd) || ch == 0x85
            || ((1 << Character.getType(ch)) & SEPARATORS) != 0;
      case CONTROL:
        return Character.getType(ch) == Character.CONTROL;
      case PUNCT:
        return ((1 << Character.getType(ch)) & PUNCTUATION) != 0;
      case HEX_DIGIT:
        return Character.isDigit(ch) || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F')
            || (ch >= 0xff21 && ch <= 0xff26) || (ch >= 0xff41 && ch <= 0xff46);
      case ASSIGNED:
        return Character.getType(ch) != Character.UNASSIGNED;
      case NONCHARACTER_CODE_POINT:
        return (ch & 0xfffe) == 0xfffe || (ch >= 0xfdd0 && ch <= 0xfdef);
      case DIGIT:
        return Character.isDigit(ch);
      case ALNUM:
        return Character.isAlphabetic(ch) || Character.isDigit(ch);
      case BLANK:
        return Character.getType(ch) == Character.SPACE_SEPARATOR || ch == '\t';
      case GRAPH: {
        int type = Character.getType(ch);
        return !has(WHITE_SPACE, ch) && type != Character.CONTROL
            && type != Character.SURROGATE && type != Character.UNASSIGNED;
      }
      case PRINT:
        return (has(GRAPH, ch) || has(BLANK, ch)) && !has(CONTROL, ch);
      case WORD:
        return isWord(ch);
      case JOIN_CONTROL:
        return ch == 0x200c || ch == 0x200d;
      default:
        return false;
    }
  }

  /** \w under UNICODE_CHARACTER_CLASS: alphabetic, marks, digits, connectors, joiners. */
  static boolean isWord(int ch) {
    return Character.isAlphabetic(ch)
        || ((1 << Character.getType(ch))
               & (MARKS | bit(Character.DECIMAL_DIGIT_NUMBER)
                   | bit(Character.CONNECTOR_PUNCTUATION))) != 0
        || ch == 0x200c || ch == 0x200d;
  }

  static CharPredicate property(final int property) {
    return new CharPredicate() {
      boolean is(int ch) {
        return has(property, ch);
      }
    };
  }

  /** A binary property by its name in any case ("Alphabetic", "WHITE_SPACE"), or null. */
  static CharPredicate binary(String name) {
    int p;
    switch (name.toUpperCase()) {
      case "ALPHABETIC":
        p = ALPHABETIC;
        break;
      case "LETTER":
        p = LETTER;
        break;
      case "IDEOGRAPHIC":
        p = IDEOGRAPHIC;
        break;
      case "LOWERCASE":
        p = LOWERCASE;
        break;
      case "UPPERCASE":
        p = UPPERCASE;
        break;
      case "TITLECASE":
        p = TITLECASE;
        break;
      case "WHITE_SPACE":
      case "WHITESPACE":
        p = WHITE_SPACE;
        break;
      case "CONTROL":
        p = CONTROL;
        break;
      case "PUNCTUATION":
        p = PUNCT;
        break;
      case "HEX_DIGIT":
      case "HEXDIGIT":
        p = HEX_DIGIT;
        break;
      case "ASSIGNED":
        p = ASSIGNED;
        break;
      case "NONCHARACTER_CODE_POINT":
      case "NONCHARACTERCODEPOINT":
        p = NONCHARACTER_CODE_POINT;
        break;
      case "DIGIT":
        p = DIGIT;
        break;
      case "ALNUM":
        p = ALNUM;
        break;
      case "BLANK":
        p = BLANK;
        break;
      case "GRAPH":
        p = GRAPH;
        break;
      case "PRINT":
        p = PRINT;
        break;
      case "WORD":
        p = WORD;
        break;
      case "JOIN_CONTROL":
      case "JOINCONTROL":
        p = JOIN_CONTROL;
        break;
      default:
        return null;
    }
    return property(p);
  }

  /** The POSIX classes in their Unicode form (UNICODE_CHARACTER_CLASS), any case, or null. */
  static CharPredicate posix(String name) {
    int p;
    switch (name.toUpperCase()) {
      case "ALPHA":
        p = ALPHABETIC;
        break;
      case "LOWER":
        p = LOWERCASE;
        break;
      case "UPPER":
        p = UPPERCASE;
        break;
      case "SPACE":
        p = WHITE_SPACE;
        break;
      case "PUNCT":
        p = PUNCT;
        break;
      case "XDIGIT":
        p = HEX_DIGIT;
        break;
      case "ALNUM":
        p = ALNUM;
        break;
      case "CNTRL":
        p = CONTROL;
        break;
      case "DIGIT":
        p = DIGIT;
        break;
      case "BLANK":
        p = BLANK;
        break;
      case "GRAPH":
        p = GRAPH;
        break;
      case "PRINT":
        p = PRINT;
        break;
      default:
        return null;
    }
    return property(p);
  }

  /** The java.lang.Character classes ("javaLowerCase"...), or null. */
  static CharPredicate javaClass(String name) {
    final int which;
    switch (name) {
      case "javaLowerCase":
        which = 0;
        break;
      case "javaUpperCase":
        which = 1;
        break;
      case "javaAlphabetic":
        which = 2;
        break;
      case "javaIdeographic":
        which = 3;
        break;
      case "javaTitleCase":
        which = 4;
        break;
      case "javaDigit":
        which = 5;
        break;
      case "javaDefined":
        which = 6;
        break;
      case "javaLetter":
        which = 7;
        break;
      case "javaLetterOrDigit":
        which = 8;
        break;
      case "javaJavaIdentifierStart":
        which = 9;
        break;
      case "javaJavaIdentifierPart":
        which = 10;
        break;
      case "javaUnicodeIdentifierStart":
        which = 11;
        break;
      case "javaUnicodeIdentifierPart":
        which = 12;
        break;
      case "javaIdentifierIgnorable":
        which = 13;
        break;
      case "javaSpaceChar":
        which = 14;
        break;
      case "javaWhitespace":
        which = 15;
        break;
      case "javaISOControl":
        which = 16;
        break;
      case "javaMirrored":
        which = 17;
        break;
      default:
        return null;
    }
    return new CharPredicate() {
      boolean is(int ch) {
        switch (which) {
          case 0:
            return Character.isLowerCase(ch);
          case 1:
            return Character.isUpperCase(ch);
          case 2:
            return Character.isAlphabetic(ch);
          case 3:
            return Character.isIdeographic(ch);
          case 4:
            return Character.isTitleCase(ch);
          case 5:
            return Character.isDigit(ch);
          case 6:
            return Character.isDefined(ch);
          case 7:
            return Character.isLetter(ch);
          case 8:
            return Character.isLetterOrDigit(ch);
          case 9:
            return Character.isJavaIdentifierStart(ch);
          case 10:
            return Character.isJavaIdentifierPart(ch);
          case 11:
            return Character.isUnicodeIdentifierStart(ch);
          case 12:
            return Character.isUnicodeIdentifierPart(ch);
          case 13:
            return Character.isIdentifierIgnorable(ch);
          case 14:
            return Character.isSpaceChar(ch);
          case 15:
            return Character.isWhitespace(ch);
          case 16:
            return Character.isISOControl(ch);
          default:
            return Character.isMirrored(ch);
        }
      }
    };
  }

  static CharPredicate script(final Character.UnicodeScript script) {
    return new CharPredicate() {
      boolean is(int ch) {
        return Character.UnicodeScript.of(ch) == script;
      }
    };
  }

  static CharPredicate block(final Character.UnicodeBlock block) {
    return new CharPredicate() {
      boolean is(int ch) {
        return Character.UnicodeBlock.of(ch) == block;
      }
    };
  }
}
