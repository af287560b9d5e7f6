import java.text.BreakIterator;
import java.text.CharacterIterator;
import java.text.StringCharacterIterator;
import java.util.Locale;
import java.util.Random;

/**
 * BreakIterator's character instance: navigation (first, last, next, previous, following,
 * preceding, isBoundary, next(n), current, the text's own index) and its errors, then user
 * characters of fixed and seeded random texts drawn from letters, marks, controls, CR and LF,
 * surrogate pairs, conjoining jamo and Hangul syllables, Devanagari clusters, Thai, Arabic and
 * CJK. Arguments: a seed and a count (defaults 1 and 500).
 */
public class CharacterBreaks {
  static final String[] PIECES = {"a", "Z", " ", "\r", "\n", "\t", "\u0301", "\u0300", "\u20dd",
      "\u0488", "\u00ad", "\u200d", "\u200c", "\ud834\udd1e", "\ud800", "\udc00", "\u1100",
      "\u1161", "\u11a8", "\uac00", "\uac01", "\u0915", "\u094d", "\u0937", "\u093c", "\u093f",
      "\u0903", "\u0905", "\u0958", "\u0e01", "\u0e33", "\u0e34", "\u0e40", "\u0645", "\u064b",
      "\u05d0", "\u05b7", "\u65e5", "\u304b", "\u3099", "\ufe0f", "1", ".", "\u2028", "\u00e9"};

  public static void main(String[] args) {
    long seed = args.length > 0 ? Long.parseLong(args[0]) : 1;
    int count = args.length > 1 ? Integer.parseInt(args[1]) : 500;
    navigation();
    String[] fixed = {"", "e\u0301a\u0300\u0301 \r\n x\ud834\udd1e\u0308 \uac00\u11a8\u1100\u1161",
        "\u0915\u094d\u0937 \u0915\u093c\u094d\u0937 \u0915\u094d\u094d\u0915",
        "Hello, world!", "\u65e5\u672c\u8a9e\u306e\u30c6\u30ad\u30b9\u30c8", "\r\r\n\n\u0301"};
    BreakIterator b = BreakIterator.getCharacterInstance(Locale.ROOT);
    for (String t : fixed) {
      System.out.println(show(b, t));
    }
    Random r = new Random(seed);
    for (int i = 0; i < count; i++) {
      StringBuilder t = new StringBuilder();
      int n = 1 + r.nextInt(8);
      for (int j = 0; j < n; j++) {
        t.append(PIECES[r.nextInt(PIECES.length)]);
      }
      System.out.println(i + " " + show(b, t.toString()));
    }
  }

  static String show(BreakIterator b, String t) {
    b.setText(t);
    StringBuilder s = new StringBuilder();
    int start = b.first();
    for (int end = b.next(); end != BreakIterator.DONE; start = end, end = b.next()) {
      s.append('[');
      for (int i = start; i < end; i++) {
        s.append(Integer.toHexString(t.charAt(i))).append(i + 1 < end ? " " : "");
      }
      s.append(']');
    }
    StringBuilder back = new StringBuilder();
    for (int p = b.last(); p != BreakIterator.DONE; p = b.previous()) {
      back.append(p).append(',');
    }
    return s + " " + back;
  }

  static void navigation() {
    BreakIterator b = BreakIterator.getCharacterInstance();
    b.setText("abc");
    System.out.println(b.current() + " " + b.last() + " " + b.next() + " " + b.current() + " "
        + b.previous() + " " + b.following(0) + " " + b.preceding(3) + " " + b.isBoundary(2)
        + " " + b.current() + " " + b.next(-2) + " " + b.next(5) + " " + b.current() + " "
        + b.first() + " " + b.previous() + " " + b.following(3) + " " + b.current() + " "
        + b.preceding(0) + " " + b.current());
    for (int off : new int[] {-1, 4}) {
      try {
        b.following(off);
      } catch (IllegalArgumentException e) {
        System.out.println("following " + off + ": " + e.getMessage());
      }
      try {
        b.preceding(off);
      } catch (IllegalArgumentException e) {
        System.out.println("preceding " + off + ": " + e.getMessage());
      }
      try {
        b.isBoundary(off);
      } catch (IllegalArgumentException e) {
        System.out.println("isBoundary " + off + ": " + e.getMessage());
      }
    }
    b.setText(new StringCharacterIterator("xxe\u0301bcxx", 2, 6, 3));
    CharacterIterator text = b.getText();
    System.out.println(b.first() + " " + b.last() + " " + b.following(2) + " " + text.getIndex()
        + " " + text.getBeginIndex() + " " + b.isBoundary(3) + " " + b.current() + " "
        + b.preceding(6) + " " + text.getIndex());
    b.setText("");
    System.out.println(b.first() + " " + b.next() + " " + b.last() + " " + b.previous() + " "
        + b.isBoundary(0) + " " + b.following(0) + " " + b.preceding(0));
    BreakIterator c = (BreakIterator) b.clone();
    System.out.println((c.getClass() == b.getClass()) + " " + (c != b)
        + " " + (BreakIterator.getAvailableLocales().length > 0) + " " + BreakIterator.DONE);
  }
}
