import java.math.BigDecimal;
import java.text.AttributedCharacterIterator;
import java.text.ChoiceFormat;
import java.text.DecimalFormat;
import java.text.FieldPosition;
import java.text.Format;
import java.text.MessageFormat;
import java.text.NumberFormat;
import java.text.ParseException;
import java.text.ParsePosition;
import java.util.Arrays;
import java.util.Locale;
import java.util.Map;
import java.util.TreeMap;

/**
 * MessageFormat and ChoiceFormat over tables: patterns with every number style, nested choices,
 * quoting and their toPattern; formatting with missing, null and odd arguments; parsing with its
 * positions; fields and attributes; malformed patterns with java's texts; ChoiceFormat's limits,
 * texts, parsing and next/previous doubles.
 */
public class MessageFormats {
  static final Locale[] LOCALES = {Locale.US, Locale.GERMANY, Locale.FRANCE, Locale.JAPAN,
      Locale.ROOT, new Locale("ru", "RU"), Locale.ITALY, new Locale("es", "ES")};

  public static void main(String[] args) throws ParseException {
    messages();
    badMessages();
    parsing();
    attributes();
    choices();
    settersAndViews();
  }

  static void messages() {
    System.out.println("== messages");
    String[] patterns = {"Hello {0}, you have {1} messages.",
        "{0,number} {0,number,integer} {0,number,percent} {0,number,currency}",
        "{0,number,#,##0.00;(#,##0.00)} and {1,number,0.###E0}",
        "There {0,choice,0#are no files|1#is one file|1<are {0,number,integer} files}.",
        "'{0}' is quoted, '' is a quote, '{'{0}'}' braces", "{1}{0}{1}", "{0} {5} {2}",
        "a{0,choice,-1#neg|0#zero {1}|0<pos '{1}'}z", "  {0, number , integer }  ",
        "{0,NUMBER,INTEGER}", "It''s {0}", "{0,number,'#'#}",
        "{0,choice,0#x|1#'{1,choice,0#a|1#b}'}",
        "no arguments", "", "{0,number,00.00%}", "'{'", "'}'{0}", "{0,choice,1#''|2#'|'}"};
    Object[][] argumentSets = {{1234.567, 3}, {0, -2}, {-0.5, 1}, {1L, 0}, {"text", null},
        {new BigDecimal("2.5"), 1.5}, {}, {7, "x", "y"}};
    for (String p : patterns) {
      for (Locale l : new Locale[] {Locale.US, Locale.GERMANY}) {
        MessageFormat m = new MessageFormat(p, l);
        System.out.println("[" + p + "] " + l + " -> [" + m.toPattern() + "] " + m.hashCode());
        for (Object[] a : argumentSets) {
          try {
            System.out.println("  " + Arrays.toString(a) + " = " + m.format(a));
          } catch (RuntimeException e) {
            System.out.println("  " + Arrays.toString(a) + " ! " + e);
          }
        }
        System.out.println("  null = " + m.format(null));
      }
    }
    for (Locale l : LOCALES) {
      MessageFormat m = new MessageFormat(
          "{0} | {0,number} | {0,number,integer} | {0,number,percent} | {0,number,currency}", l);
      System.out.println(l + " " + m.format(new Object[] {-9876.543}) + " " + m.toPattern());
    }
    System.out.println(MessageFormat.format("{0} + {1} = {2}", 2, 3.5, 5.5));
    System.out.println(MessageFormat.format("{0}", (Object) new int[0].getClass().getName()));
  }

  static void badMessages() {
    System.out.println("== malformed");
    String[] bad = {"{0", "{x}", "{-1}", "{0,foo}", "{0,number,#.#.#}", "{0,choice,x#y}",
        "{0,choice,2#a|1#b}", "{}", "{0,number,integer", "{0}}", "{ 0}", "{0,choice,1#a|x}",
        "{0,number,'}", "{2147483648}", "{0 , number}"};
    for (String p : bad) {
      try {
        MessageFormat m = new MessageFormat(p, Locale.US);
        System.out.println("[" + p + "] accepted: " + m.toPattern() + " "
            + m.format(new Object[] {1}));
      } catch (IllegalArgumentException e) {
        System.out.println("[" + p + "] " + e.getMessage()
            + (e.getCause() != null ? " / " + e.getCause() : ""));
      }
    }
    try {
      new MessageFormat("{0}").format("not an array");
    } catch (ClassCastException e) {
      System.out.println("not an array: ClassCastException");
    }
    try {
      new MessageFormat("{0,number}", Locale.US).format(new Object[] {"x"});
    } catch (IllegalArgumentException e) {
      System.out.println(e.getMessage());
    }
  }

  static void parsing() throws ParseException {
    System.out.println("== parsing");
    String[][] cases = {{"{0} and {1}", "cats and dogs"}, {"{0} and {1}", "cats or dogs"},
        {"x{0,number}y", "x1,234.5y"}, {"x{0,number}y", "x1,234.5z"},
        {"{0,number,integer}/{1,number,percent}", "42/50%"},
        {"{1}-{0}", "b-a"}, {"{0}", "anything at all"}, {"[{0}]", "[{0}]"},
        {"{0,choice,0#none|1#one|2#two}!", "two!"}, {"{0,choice,0#none|1#one}!", "three!"},
        {"a{0}b{0}c", "a1b2c"}, {"{0}{1}", "ab"}, {"lit", "lit and more"}, {"lit", "li"}};
    for (String[] c : cases) {
      MessageFormat m = new MessageFormat(c[0], Locale.US);
      ParsePosition pos = new ParsePosition(0);
      Object[] r = m.parse(c[1], pos);
      System.out.println(c[0] + " <- " + c[1] + " = " + (r == null ? "null" : Arrays.toString(r))
          + " " + pos.getIndex() + "/" + pos.getErrorIndex());
    }
    MessageFormat m = new MessageFormat("{0} is {1,number}", Locale.US);
    System.out.println(Arrays.toString(m.parse("pi is 3.14")) + " "
        + Arrays.toString((Object[]) m.parseObject("e is 2.72")));
    try {
      m.parse("nothing");
    } catch (ParseException e) {
      System.out.println(e.getMessage() + " " + e.getErrorOffset());
    }
    System.out.println(m.parse(null, new ParsePosition(0)).length);
  }

  static void attributes() {
    System.out.println("== attributes");
    MessageFormat m = new MessageFormat(
        "A {0} b {1,number,#,##0.0} c {2}{3,choice,0#z|1#{3,number}}", Locale.US);
    Object[] a = {"x", -12345.67, null, 1};
    AttributedCharacterIterator it = m.formatToCharacterIterator(a);
    StringBuilder b = new StringBuilder();
    for (char c = it.first(); c != AttributedCharacterIterator.DONE; c = it.next()) {
      Map<String, String> sorted = new TreeMap<>();
      for (Map.Entry<AttributedCharacterIterator.Attribute, Object> e :
          it.getAttributes().entrySet()) {
        sorted.put(e.getKey().toString(), String.valueOf(e.getValue()));
      }
      b.append(c).append(sorted);
    }
    System.out.println(b);
    it.first();
    System.out.println(it.getRunLimit(MessageFormat.Field.ARGUMENT) + " "
        + it.getAttribute(MessageFormat.Field.ARGUMENT));
    it.setIndex(2);
    System.out.println(it.getRunStart(MessageFormat.Field.ARGUMENT) + " "
        + it.getRunLimit(MessageFormat.Field.ARGUMENT) + " "
        + it.getAttribute(MessageFormat.Field.ARGUMENT));
    FieldPosition fp = new FieldPosition(MessageFormat.Field.ARGUMENT);
    StringBuffer sb = new StringBuffer("pre ");
    m.format(a, sb, fp);
    System.out.println(sb + " " + fp.getBeginIndex() + "-" + fp.getEndIndex() + " "
        + MessageFormat.Field.ARGUMENT);
  }

  static void choices() {
    System.out.println("== choices");
    String[] patterns = {"0#zero|1#one|1<many", "-1#neg|0#zero|0<pos|2#two", "1#a'|'b|2#''c",
        "\u221E#inf", "-\u221E#ninf|0<x|\u221E#inf", "0\u2264a|1<b", "0#a|", "0#a|1",
        " 1 # one | 2 # two ", "1.5#x|2.25<y|3#z'#'", "0.1#tenth|0.5<half"};
    double[] values = {-2, -1, -0.0, 0, 0.1, 0.5, 1, 1.5, 2, 2.25, 3, 1e300,
        Double.NEGATIVE_INFINITY, Double.POSITIVE_INFINITY, Double.NaN};
    for (String p : patterns) {
      ChoiceFormat c = new ChoiceFormat(p);
      StringBuilder b = new StringBuilder("[" + p + "] -> [" + c.toPattern() + "] "
          + Arrays.toString(c.getLimits()) + " " + Arrays.toString(c.getFormats()) + " "
          + c.hashCode() + ":");
      for (double v : values) {
        b.append(' ').append(c.format(v));
      }
      b.append(" long ").append(c.format(2L));
      System.out.println(b);
      for (String t : new String[] {"one", "onez", "many", "x", "two", "a|b", "inf"}) {
        ParsePosition pos = new ParsePosition(0);
        System.out.print(" " + t + "=" + c.parse(t, pos) + "@" + pos.getIndex() + "/"
            + pos.getErrorIndex());
      }
      System.out.println();
      ChoiceFormat again = new ChoiceFormat(c.toPattern());
      System.out.println("  round trip " + again.equals(c) + " " + c.equals(c.clone()));
    }
    for (String p : new String[] {"#x", "x#y", "2#a|1#b", "0#a|0#b", "\u221E#inf|-\u221E#ninf",
        "0#a#b"}) {
      try {
        new ChoiceFormat(p);
        System.out.println("[" + p + "] accepted");
      } catch (IllegalArgumentException e) {
        System.out.println("[" + p + "] " + e.getClass().getSimpleName() + ": " + e.getMessage());
      }
    }
    try {
      new ChoiceFormat(new double[] {1}, new String[] {"a", "b"});
    } catch (IllegalArgumentException e) {
      System.out.println(e.getMessage());
    }
    ChoiceFormat c = new ChoiceFormat(new double[] {1, 2, ChoiceFormat.nextDouble(2)},
        new String[] {"one", "two", "more"});
    System.out.println(c.toPattern() + " " + c.format(2.0000001) + " " + c.format(0));
    c.applyPattern("0#none|5#five");
    c.setChoices(c.getLimits(), new String[] {"NONE", "FIVE"});
    System.out.println(c.toPattern() + " " + c.format(7));
    double[] ds = {1.0, 0.0, -0.0, Double.MAX_VALUE, -1.5,
        Double.POSITIVE_INFINITY, Double.NEGATIVE_INFINITY, Double.NaN};
    for (double d : ds) {
      System.out.println(d + " next " + ChoiceFormat.nextDouble(d) + " previous "
          + ChoiceFormat.previousDouble(d) + " " + ChoiceFormat.nextDouble(d, false));
    }
  }

  static void settersAndViews() {
    System.out.println("== setters");
    MessageFormat m = new MessageFormat("{1} {0,number,#.#} {1,number} {2}", Locale.US);
    System.out.println(Arrays.toString(formatsText(m.getFormats())) + " "
        + Arrays.toString(formatsText(m.getFormatsByArgumentIndex())));
    m.setFormatByArgumentIndex(1, new DecimalFormat("0.000"));
    System.out.println(m.toPattern() + " " + m.format(new Object[] {1.25, 2.5, "z"}));
    m.setFormats(new Format[] {new ChoiceFormat("0#no|1#yes")});
    System.out.println(m.toPattern() + " " + m.format(new Object[] {1.25, 2.5, "z"}));
    m.setFormatsByArgumentIndex(new Format[] {NumberFormat.getPercentInstance(Locale.US), null});
    System.out.println(m.toPattern() + " " + m.format(new Object[] {1.25, 2.5, "z"}));
    m.setFormat(3, NumberFormat.getIntegerInstance(Locale.US));
    System.out.println(m.toPattern() + " " + m.format(new Object[] {1.25, 2.5, 3.5}));
    try {
      m.setFormat(4, null);
    } catch (ArrayIndexOutOfBoundsException e) {
      System.out.println("setFormat past the last: ArrayIndexOutOfBoundsException");
    }
    MessageFormat copy = (MessageFormat) m.clone();
    System.out.println(copy.equals(m) + " " + (copy.hashCode() == m.hashCode()) + " "
        + copy.getLocale());
    copy.setLocale(Locale.GERMANY);
    copy.applyPattern("{0,number} {0}");
    System.out.println(copy.equals(m) + " " + copy.format(new Object[] {1234.5}) + " "
        + copy.getLocale() + " " + copy.toPattern());
    Locale saved = Locale.getDefault();
    Locale.setDefault(Locale.FRANCE);
    System.out.println(new MessageFormat("{0} {0,number,percent}").format(new Object[] {1234.5})
        + " " + MessageFormat.format("{0}", 0.25) + " " + new MessageFormat("x").getLocale());
    Locale.setDefault(saved);
  }

  static String[] formatsText(Format[] formats) {
    String[] s = new String[formats.length];
    for (int i = 0; i < formats.length; i++) {
      Format f = formats[i];
      s[i] = f == null ? "null" : f instanceof DecimalFormat ? ((DecimalFormat) f).toPattern()
          : f.getClass().getSimpleName();
    }
    return s;
  }
}
