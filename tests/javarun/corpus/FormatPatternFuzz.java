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
 * few formats and parses. Arguments: a seed and a count (defaults 1 and 2000).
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
  }

  static String random(Random r, String alphabet, int length) {
    StringBuilder b = new StringBuilder();
    for (int i = 0; i < length; i++) {
      b.append(alphabet.charAt(r.nextInt(alphabet.length())));
    }
    return b.toString();
  }
}
