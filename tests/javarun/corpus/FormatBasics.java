import java.text.AttributedCharacterIterator;
import java.text.CharacterIterator;
import java.text.FieldPosition;
import java.text.Format;
import java.text.ParseException;
import java.text.ParsePosition;

/**
 * java.text's base of the formats: Format's format and parseObject over a subclass of ours,
 * FieldPosition and ParsePosition with their equality, hash codes and texts, Format.Field and
 * AttributedCharacterIterator.Attribute, ParseException.
 */
public class FormatBasics {
  /** Formats an Integer in brackets; parses digits and fails at the first other character. */
  static final class Brackets extends Format {
    static final Field NUMBER = new Field("number") {};

    @Override
    public StringBuffer format(Object obj, StringBuffer toAppendTo, FieldPosition pos) {
      toAppendTo.append('[');
      int begin = toAppendTo.length();
      toAppendTo.append(obj);
      if (NUMBER.equals(pos.getFieldAttribute()) || pos.getField() == 0) {
        pos.setBeginIndex(begin);
        pos.setEndIndex(toAppendTo.length());
      }
      return toAppendTo.append(']');
    }

    @Override
    public Object parseObject(String source, ParsePosition pos) {
      int i = pos.getIndex();
      int start = i;
      while (i < source.length() && Character.isDigit(source.charAt(i))) {
        i++;
      }
      if (i == start) {
        pos.setErrorIndex(i);
        return null;
      }
      pos.setIndex(i);
      return Integer.valueOf(source.substring(start, i));
    }
  }

  public static void main(String[] args) {
    Brackets f = new Brackets();
    System.out.println(f.format(42) + " " + f.format("x"));
    FieldPosition byNumber = new FieldPosition(0);
    FieldPosition byField = new FieldPosition(Brackets.NUMBER);
    StringBuffer sb = new StringBuffer("ab");
    f.format(12345, sb, byNumber);
    f.format(7, sb, byField);
    System.out.println(sb + " " + byNumber.getBeginIndex() + "-" + byNumber.getEndIndex() + " "
        + byField.getBeginIndex() + "-" + byField.getEndIndex() + " " + byField.getField());
    String[] inputs = {"123abc", "abc", "", "9"};
    for (String in : inputs) {
      ParsePosition p = new ParsePosition(0);
      Object r = f.parseObject(in, p);
      System.out.println("'" + in + "' " + r + " " + p + " " + p.getIndex() + " "
          + p.getErrorIndex());
      try {
        System.out.println("  " + f.parseObject(in));
      } catch (ParseException e) {
        System.out.println("  " + e + " " + e.getErrorOffset());
      }
    }
    Brackets copy = (Brackets) f.clone();
    System.out.println((copy != f) + " " + copy.format(1));

    int[][] spans = {{0, 0, 0}, {3, 70000, -2}, {-1, 5, 9}, {255, 1, 1}};
    for (int[] s : spans) {
      FieldPosition a = new FieldPosition(s[0]);
      a.setBeginIndex(s[1]);
      a.setEndIndex(s[2]);
      FieldPosition b = new FieldPosition(null, s[0]);
      b.setBeginIndex(s[1]);
      b.setEndIndex(s[2]);
      FieldPosition c = new FieldPosition(Brackets.NUMBER, s[0]);
      c.setBeginIndex(s[1]);
      c.setEndIndex(s[2]);
      System.out.println(a + " " + a.hashCode() + " " + a.equals(b) + " " + a.equals(c) + " "
          + c.equals(c) + " " + a.equals(null) + " " + (c.getFieldAttribute() == Brackets.NUMBER));
    }
    System.out.println(new FieldPosition(Brackets.NUMBER).getField());
    int[][] positions = {{0, -1}, {70000, -5}, {-3, 4}, {12, 12}};
    for (int[] p : positions) {
      ParsePosition a = new ParsePosition(p[0]);
      a.setErrorIndex(p[1]);
      ParsePosition b = new ParsePosition(p[0]);
      System.out.println(a + " " + a.hashCode() + " " + a.equals(b) + " " + b.equals(b));
    }
    AttributedCharacterIterator.Attribute[] attrs = {AttributedCharacterIterator.Attribute.LANGUAGE,
        AttributedCharacterIterator.Attribute.READING,
        AttributedCharacterIterator.Attribute.INPUT_METHOD_SEGMENT};
    for (AttributedCharacterIterator.Attribute a : attrs) {
      System.out.println(a + " " + a.equals(a) + " " + a.equals(attrs[0]));
    }
    System.out.println(new ParseException(null, 3) + " " + new ParseException("m", -1).getMessage()
        + " " + (int) CharacterIterator.DONE);
  }
}
