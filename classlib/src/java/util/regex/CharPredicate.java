package java.util.regex;

/** A set of code points: one position of a pattern's character classes, dots and literals. */
abstract class CharPredicate {
  abstract boolean is(int ch);

  static CharPredicate single(final int c) {
    return new CharPredicate() {
      boolean is(int ch) {
        return ch == c;
      }
    };
  }

  static CharPredicate range(final int lo, final int hi) {
    return new CharPredicate() {
      boolean is(int ch) {
        return ch >= lo && ch <= hi;
      }
    };
  }

  static CharPredicate union(final CharPredicate a, final CharPredicate b) {
    if (a == null) {
      return b;
    }
    if (b == null) {
      return a;
    }
    return new CharPredicate() {
      boolean is(int ch) {
        return a.is(ch) || b.is(ch);
      }
    };
  }

  /** An absent operand, as on either side of [&&a], leaves the other one. */
  static CharPredicate intersect(final CharPredicate a, final CharPredicate b) {
    if (a == null) {
      return b;
    }
    if (b == null) {
      return a;
    }
    return new CharPredicate() {
      boolean is(int ch) {
        return a.is(ch) && b.is(ch);
      }
    };
  }

  static CharPredicate not(final CharPredicate a) {
    return new CharPredicate() {
      boolean is(int ch) {
        return !a.is(ch);
      }
    };
  }

  static CharPredicate none() {
    return new CharPredicate() {
      boolean is(int ch) {
        return false;
      }
    };
  }

  /** Folds ASCII letters only, or every letter our Character maps when unicode is set. */
  static CharPredicate caseless(final CharPredicate a, final boolean unicode) {
    return new CharPredicate() {
      boolean is(int ch) {
        if (a.is(ch)) {
          return true;
        }
        if (unicode) {
          int u = Character.toUpperCase(ch);
          return a.is(u) || a.is(Character.toLowerCase(u)) || a.is(Character.toLowerCase(ch));
        }
        if (ch >= 'a' && ch <= 'z') {
          return a.is(ch - 32);
        }
        if (ch >= 'A' && ch <= 'Z') {
          return a.is(ch + 32);
        }
        return false;
      }
    };
  }

  /**
   * One code point without regard to case: US-ASCII letters fold; with unicode every code point
   * whose lower case of its upper case is the literal's (so "µ" takes "Μ" and "μ").
   */
  static CharPredicate caselessSingle(final int c, boolean unicode) {
    if (!unicode) {
      return caseless(single(c), false);
    }
    final int folded = Character.toLowerCase(Character.toUpperCase(c));
    return new CharPredicate() {
      boolean is(int ch) {
        return ch == c || Character.toLowerCase(Character.toUpperCase(ch)) == folded;
      }
    };
  }

  /**
   * The classes named by a single letter after a backslash: d s w h v and their capitals; with
   * unicode (UNICODE_CHARACTER_CLASS) \\d \\s \\w take their Unicode forms.
   */
  static CharPredicate predefined(char c, boolean unicode) {
    CharPredicate p;
    char lower = Character.toLowerCase(c);
    if (unicode && (lower == 'd' || lower == 's' || lower == 'w')) {
      p = UnicodeClasses.property(lower == 'd' ? UnicodeClasses.DIGIT
          : lower == 's' ? UnicodeClasses.WHITE_SPACE : UnicodeClasses.WORD);
      return Character.isUpperCase(c) ? not(p) : p;
    }
    switch (lower) {
      case 'd':
        p = range('0', '9');
        break;
      case 's':
        p = new CharPredicate() {
          boolean is(int ch) {
            return ch == ' ' || (ch >= '\t' && ch <= '\r');
          }
        };
        break;
      case 'w':
        p = new CharPredicate() {
          boolean is(int ch) {
            return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9')
                || ch == '_';
          }
        };
        break;
      case 'h':
        p = new CharPredicate() {
          boolean is(int ch) {
            return ch == ' ' || ch == '\t' || ch == 0xA0 || ch == 0x1680 || ch == 0x180E
                || (ch >= 0x2000 && ch <= 0x200A) || ch == 0x202F || ch == 0x205F || ch == 0x3000;
          }
        };
        break;
      case 'v':
        p = new CharPredicate() {
          boolean is(int ch) {
            return (ch >= '\n' && ch <= '\r') || ch == 0x85 || ch == 0x2028 || ch == 0x2029;
          }
        };
        break;
      default:
        return null;
    }
    return Character.isUpperCase(c) ? not(p) : p;
  }

  /** The POSIX classes, US-ASCII only (UnicodeClasses has their Unicode forms). */
  static CharPredicate property(String name) {
    switch (name) {
      case "Lower":
        return range('a', 'z');
      case "Upper":
        return range('A', 'Z');
      case "ASCII":
        return range(0, 0x7F);
      case "Alpha":
        return union(range('a', 'z'), range('A', 'Z'));
      case "Digit":
        return range('0', '9');
      case "Alnum":
        return union(union(range('a', 'z'), range('A', 'Z')), range('0', '9'));
      case "Punct":
        return union(union(range(0x21, 0x2F), range(0x3A, 0x40)),
                     union(range(0x5B, 0x60), range(0x7B, 0x7E)));
      case "Graph":
        return range(0x21, 0x7E);
      case "Print":
        return range(0x20, 0x7E);
      case "Blank":
        return union(single(' '), single('\t'));
      case "Cntrl":
        return union(range(0, 0x1F), single(0x7F));
      case "XDigit":
        return union(union(range('0', '9'), range('a', 'f')), range('A', 'F'));
      case "Space":
        return union(single(' '), range('\t', '\r'));
      default:
        return null;
    }
  }
}
