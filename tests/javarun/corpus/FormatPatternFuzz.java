import java.math.BigDecimal;
import java.text.ChoiceFormat;
import java.text.DecimalFormat;
import java.text.DecimalFormatSymbols;
import java.text.MessageFormat;
import java.text.ParsePosition;
import java.util.Locale;
import java.util.Random;

/**
 * Seeded random patterns for DecimalFormat, ChoiceFormat and MessageFormat, drawn from their
 * special characters and a few letters: each pattern's exception text, or its toPattern and a
 * few formats and parses; then random texts parsed by number formats (BigDecimal, integer only,
 * without grouping, odd multipliers) and a message format, with their positions. Arguments: a
 * seed and a count (defaults 1 and 2000).
 */
public class FormatPatternFuzz {
  static final String DECIMAL_ALPHABET = "#0,.;%\u2030\u00a4E'-x 12";
  static final String CHOICE_ALPHABET = "0123.#<\u2264|'-\u221Eab ";
  static final String MESSAGE_ALPHABET = "{}0123,'numberintegchoic# |<ab";

  public static void main(String[] args) {
    long seed = args.length > 0 ? Long.parseLong(args[0]) : 1;
    int count = args.length > 1 ? Integer.parseInt(args[1]) : 2000;
    Random r = new Random(seed);
    DecimalFormatSymbols us = DecimalFormatSymbols.getInstance(Locale.US);
    for (int i = 0; i < count; i++) {
      String p = random(r, DECIMAL_ALPHABET, 1 + r.nextInt(12));
      StringBuilder b = new StringBuilder("D [" + p + "] ");
      try {
        DecimalFormat d = new DecimalFormat(p, us);
        b.append(d.toPattern()).append(" | ").append(d.format(-1234.567)).append(" | ")
            .append(d.format(0.05)).append(" | ").append(d.format(123456789L)).append(" | ")
            .append(d.format(new BigDecimal("-0.5"))).append(" | ");
        String text = d.format(987.25);
        ParsePosition pos = new ParsePosition(0);
        b.append(d.parse(text, pos)).append('@').append(pos.getIndex()).append('/')
            .append(pos.getErrorIndex());
        DecimalFormat again = new DecimalFormat(d.toPattern(), us);
        b.append(again.toPattern().equals(d.toPattern()) ? " stable" : " unstable");
      } catch (IllegalArgumentException e) {
        b.append("! ").append(e.getMessage());
      }
      System.out.println(b);
    }
    for (int i = 0; i < count / 2; i++) {
      String p = random(r, CHOICE_ALPHABET, 1 + r.nextInt(14));
      StringBuilder b = new StringBuilder("C [" + p + "] ");
      try {
        ChoiceFormat c = new ChoiceFormat(p);
        b.append(c.toPattern()).append(" | ").append(c.getLimits().length);
        if (c.getLimits().length > 0) {
          b.append(" | ").append(c.format(-1)).append(" | ").append(c.format(0.5)).append(" | ")
              .append(c.format(2)).append(" | ").append(c.parse("ab", new ParsePosition(0)));
        }
      } catch (IllegalArgumentException e) {
        b.append("! ").append(e.getClass().getSimpleName()).append(' ').append(e.getMessage());
      }
      System.out.println(b);
    }
    for (int i = 0; i < count / 2; i++) {
      String p = random(r, MESSAGE_ALPHABET, 1 + r.nextInt(16));
      StringBuilder b = new StringBuilder("M [" + p + "] ");
      try {
        MessageFormat m = new MessageFormat(p, Locale.US);
        b.append(m.toPattern()).append(" | ");
        try {
          b.append(m.format(new Object[] {1.5, "s", -3, 12}));
        } catch (IllegalArgumentException e) {
          b.append("format ! ").append(e.getMessage());
        }
      } catch (IllegalArgumentException e) {
        b.append("! ").append(e.getMessage());
      }
      System.out.println(b);
    }
    parses(r, count);
  }

  /** Random texts parsed by number formats of several patterns and settings, and a message. */
  static void parses(Random r, int count) {
    String alphabet = "0123456789.,-E%\u2030$()\u00a4 x\u221e\ufffdeE+'\u0660";
    String[] patterns = {"#,##0.###", "0.0%;(0.0%)", "\u00a4#,##0.00;(\u00a4#,##0.00)", "0.###E0",
        "#,##0.###;#,##0.###-", "'x'0'y'", "#\u2030", "00.##E00;-00.##E00x"};
    DecimalFormatSymbols us = DecimalFormatSymbols.getInstance(Locale.US);
    MessageFormat m = new MessageFormat("{0,number}/{1}-{2,choice,0#a|1#b}", Locale.US);
    for (int i = 0; i < count; i++) {
      String t = random(r, alphabet, r.nextInt(12));
      DecimalFormat d = new DecimalFormat(patterns[r.nextInt(patterns.length)], us);
      d.setParseBigDecimal(r.nextBoolean());
      d.setParseIntegerOnly(r.nextInt(4) == 0);
      d.setGroupingUsed(r.nextInt(4) != 0);
      if (r.nextInt(5) == 0) {
        d.setMultiplier(r.nextInt(7) - 3);
      }
      ParsePosition pos = new ParsePosition(r.nextInt(3) == 0 ? Math.min(1, t.length()) : 0);
      Number x = d.parse(t, pos);
      ParsePosition mp = new ParsePosition(0);
      Object[] o = m.parse(t, mp);
      System.out.println("P " + i + " [" + t + "] " + x
          + (x == null ? "" : ":" + x.getClass().getSimpleName()) + " " + pos.getIndex() + "/"
          + pos.getErrorIndex() + " m " + (o == null ? "null" : java.util.Arrays.toString(o))
          + " " + mp.getIndex() + "/" + mp.getErrorIndex());
    }
  }

  static String random(Random r, String alphabet, int length) {
    StringBuilder b = new StringBuilder();
    for (int i = 0; i < length; i++) {
      b.append(alphabet.charAt(r.nextInt(alphabet.length())));
    }
    return b.toString();
  }
}
