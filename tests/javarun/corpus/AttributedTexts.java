import java.text.Annotation;
import java.text.AttributedCharacterIterator;
import java.text.AttributedCharacterIterator.Attribute;
import java.text.AttributedString;
import java.text.CharacterIterator;
import java.text.FieldPosition;
import java.text.NumberFormat;
import java.text.ParsePosition;
import java.text.StringCharacterIterator;
import java.util.Collections;
import java.util.HashMap;
import java.util.HashSet;
import java.util.Map;
import java.util.Set;
import java.util.TreeMap;
import java.util.TreeSet;

/**
 * CharacterIterator, StringCharacterIterator, AttributedString and its iterators (runs by
 * attribute, by sets and physical runs; ranges, filters, annotations), Annotation,
 * FieldPosition and ParsePosition, with their errors.
 */
public class AttributedTexts {
  static final Attribute COLOR = new Attribute("color") {};
  static final Attribute SIZE = new Attribute("size") {};

  public static void main(String[] args) {
    iterators();
    attributed();
    positions();
  }

  static String walk(CharacterIterator it) {
    StringBuilder b = new StringBuilder();
    for (char c = it.first(); c != CharacterIterator.DONE; c = it.next()) {
      b.append(c);
    }
    b.append(" back ");
    for (char c = it.last(); c != CharacterIterator.DONE; c = it.previous()) {
      b.append(c);
    }
    return b + " " + it.getBeginIndex() + "-" + it.getEndIndex() + " at " + it.getIndex();
  }

  static void iterators() {
    System.out.println("== iterators");
    StringCharacterIterator it = new StringCharacterIterator("hello world", 2, 8, 5);
    System.out.println((int) it.current() + " " + walk(it));
    System.out.println(it.setIndex(8) == CharacterIterator.DONE);
    System.out.println(it.setIndex(2) + " " + it.previous() + " " + it.getIndex());
    it.setIndex(7);
    System.out.println(it.next() == CharacterIterator.DONE ? "done " + it.getIndex() : "more");
    System.out.println(it.next() == CharacterIterator.DONE ? "done " + it.getIndex() : "more");
    StringCharacterIterator copy = (StringCharacterIterator) it.clone();
    System.out.println(copy.equals(it) + " " + (copy.hashCode() == it.hashCode()));
    copy.previous();
    System.out.println(copy.equals(it));
    it.setText("abc");
    System.out.println(walk(it));
    StringCharacterIterator empty = new StringCharacterIterator("");
    System.out.println((int) empty.first() + " " + (int) empty.last() + " " + empty.getIndex()
        + " " + (int) empty.previous());
    String[][] bad = {{"abc", "0", "4", "0"}, {"abc", "2", "1", "1"}, {"abc", "0", "2", "3"},
        {"abc", "-1", "2", "0"}};
    for (String[] b : bad) {
      try {
        new StringCharacterIterator(b[0], Integer.parseInt(b[1]), Integer.parseInt(b[2]),
            Integer.parseInt(b[3]));
        System.out.println("accepted");
      } catch (IllegalArgumentException e) {
        System.out.println(e.getMessage());
      }
    }
    try {
      new StringCharacterIterator("abc").setIndex(4);
    } catch (IllegalArgumentException e) {
      System.out.println(e.getMessage());
    }
    try {
      new StringCharacterIterator("abc", 5);
    } catch (IllegalArgumentException e) {
      System.out.println(e.getMessage());
    }
  }

  static String runs(AttributedCharacterIterator it) {
    StringBuilder b = new StringBuilder();
    for (char c = it.first(); c != CharacterIterator.DONE; c = it.next()) {
      Map<String, Object> m = new TreeMap<>();
      for (Map.Entry<Attribute, Object> e : it.getAttributes().entrySet()) {
        m.put(e.getKey().toString().replaceAll("\\$[0-9]+", ""), e.getValue());
      }
      b.append(c).append(m).append(' ').append(it.getRunStart()).append('-')
          .append(it.getRunLimit()).append(' ').append(it.getRunStart(COLOR)).append('-')
          .append(it.getRunLimit(COLOR)).append(' ').append(it.getRunStart(SIZE)).append('-')
          .append(it.getRunLimit(SIZE)).append(' ').append(it.getAttribute(COLOR)).append(" | ");
    }
    Set<String> keys = new TreeSet<>();
    for (Attribute a : it.getAllAttributeKeys()) {
      keys.add(a.toString().replaceAll("\\$[0-9]+", ""));
    }
    return b + "keys " + keys;
  }

  static void attributed() {
    System.out.println("== attributed");
    AttributedString s = new AttributedString("abcdefgh");
    System.out.println(runs(s.getIterator()));
    s.addAttribute(COLOR, "red", 1, 4);
    s.addAttribute(SIZE, 10, 3, 6);
    s.addAttribute(COLOR, "red", 4, 5);
    System.out.println(runs(s.getIterator()));
    s.addAttribute(Attribute.LANGUAGE, "en");
    System.out.println(runs(s.getIterator()));
    System.out.println(runs(s.getIterator(new Attribute[] {SIZE})));
    System.out.println(runs(s.getIterator(new Attribute[] {COLOR, SIZE}, 2, 6)));
    AttributedCharacterIterator it = s.getIterator(null, 2, 6);
    Set<Attribute> both = new HashSet<>();
    both.add(COLOR);
    both.add(SIZE);
    it.setIndex(3);
    System.out.println(it.getRunStart(both) + " " + it.getRunLimit(both) + " "
        + it.getRunStart(Collections.<Attribute>emptySet()) + " "
        + it.getRunLimit(Collections.<Attribute>emptySet()));
    it.setIndex(6);
    System.out.println(it.getRunStart() + " " + it.getRunLimit() + " " + it.getAttribute(SIZE)
        + " " + it.getAttributes().size());
    Map<Attribute, Object> attrs = new HashMap<>();
    attrs.put(SIZE, 12);
    AttributedString t = new AttributedString("xyz", attrs);
    t.addAttributes(Collections.<Attribute, Object>singletonMap(COLOR, "blue"), 0, 2);
    System.out.println(runs(t.getIterator()));
    AttributedString a = new AttributedString("0123456789");
    a.addAttribute(Attribute.READING, new Annotation("r1"), 2, 5);
    a.addAttribute(COLOR, "green", 2, 5);
    a.addAttribute(Attribute.INPUT_METHOD_SEGMENT, new Annotation("s"), 6, 8);
    System.out.println(runs(new AttributedString(a.getIterator(), 3, 9).getIterator()));
    System.out.println(runs(new AttributedString(a.getIterator(), 1, 9).getIterator()));
    System.out.println(runs(new AttributedString(a.getIterator()).getIterator()));
    System.out.println(runs(new AttributedString(a.getIterator(), 0, 10,
        new Attribute[] {COLOR}).getIterator()));
    System.out.println(new Annotation("v") + " " + new Annotation("v").getValue() + " "
        + Attribute.LANGUAGE + " " + Attribute.READING + " " + Attribute.INPUT_METHOD_SEGMENT
        + " " + Attribute.LANGUAGE.equals(Attribute.LANGUAGE) + " "
        + NumberFormat.Field.INTEGER + " " + NumberFormat.Field.EXPONENT_SIGN);
    String[] attempts = {"empty text", "empty range", "reversed range", "past the end",
        "null attribute", "empty map on empty text", "map on empty text"};
    for (int i = 0; i < attempts.length; i++) {
      try {
        switch (i) {
          case 0:
            new AttributedString("").addAttribute(COLOR, "x");
            break;
          case 1:
            new AttributedString("abc").addAttribute(COLOR, "x", 1, 1);
            break;
          case 2:
            new AttributedString("abc").addAttribute(COLOR, "x", 2, 1);
            break;
          case 3:
            new AttributedString("abc").getIterator(null, 0, 4);
            break;
          case 4:
            new AttributedString("abc").addAttribute(null, "x");
            break;
          case 5:
            new AttributedString("", new HashMap<Attribute, Object>());
            break;
          default:
            new AttributedString("", attrs);
            break;
        }
        System.out.println(attempts[i] + ": accepted");
      } catch (RuntimeException e) {
        System.out.println(attempts[i] + ": " + e.getClass().getSimpleName() + " "
            + e.getMessage());
      }
    }
    AttributedCharacterIterator e = new AttributedString("").getIterator();
    System.out.println(walk(e) + " " + e.getRunStart() + " " + e.getRunLimit() + " "
        + e.getAttributes() + " " + e.getAllAttributeKeys());
  }

  static void positions() {
    System.out.println("== positions");
    FieldPosition a = new FieldPosition(1);
    FieldPosition b = new FieldPosition(NumberFormat.Field.FRACTION, 1);
    FieldPosition c = new FieldPosition(NumberFormat.Field.FRACTION);
    System.out.println(a + " " + b + " " + c + " " + a.equals(b) + " " + a.hashCode() + " "
        + c.getField() + " " + c.getFieldAttribute());
    a.setBeginIndex(3);
    a.setEndIndex(9);
    System.out.println(a + " " + a.hashCode() + " " + a.getBeginIndex() + " " + a.getEndIndex());
    ParsePosition p = new ParsePosition(3);
    ParsePosition q = new ParsePosition(3);
    System.out.println(p + " " + p.equals(q) + " " + p.hashCode());
    p.setErrorIndex(7);
    p.setIndex(5);
    System.out.println(p + " " + p.equals(q) + " " + p.hashCode() + " " + p.getErrorIndex());
  }
}
