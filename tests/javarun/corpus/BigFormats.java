import java.math.BigDecimal;
import java.math.BigInteger;
import java.util.IllegalFormatException;
import java.util.Random;

/**
 * Formatter with BigInteger (%d %o %x %s) and BigDecimal (%e %f %g %s) arguments: every flag
 * with widths and precisions over a table of values, the refusals, and seeded random values
 * through random specifiers.
 */
public class BigFormats {
  static void f(String format, Object arg) {
    String r;
    try {
      r = "[" + String.format(format, arg) + "]";
    } catch (IllegalFormatException e) {
      r = e.getClass().getName() + ": " + e.getMessage();
    }
    System.out.println(format + " " + arg + " = " + r);
  }

  static final String[] INTEGER_FORMATS = {"%d", "%,d", "%+d", "% d", "%(d", "%012d", "%-12d|",
      "%,015d", "%(,d", "%+,(d", "%o", "%#o", "%x", "%#x", "%X", "%#X", "%+x", "% x", "%(x",
      "%015x", "%#015x", "%-#15x|", "%(#o", "%s", "%S", "%20s", "%.3s", "%e", "%f", "%c", "%,x",
      "%#d", "%.2d", "%-d", "%0d", "%+ d"};

  static final String[] DECIMAL_FORMATS = {"%e", "%f", "%g", "%.0e", "%.0f", "%.0g", "%.1e",
      "%.1f", "%.1g", "%.3e", "%.3f", "%.3g", "%.10e", "%.10f", "%.10g", "%#.0e", "%#.0f",
      "%,f", "%,.2f", "%+f", "% f", "%(f", "%(,.2f", "%015.3f", "%-15.3f|", "%015.3e",
      "%(015.2e", "%E", "%G", "%.20g", "%,g", "%s", "%a", "%d", "%x", "%#g", "%,e", "%.2G"};

  public static void main(String[] args) {
    String[] ints = {"0", "1", "-1", "255", "-255", "1234567", "-1234567",
        "9223372036854775808", "-9223372036854775809", "123456789012345678901234567890",
        "-340282366920938463463374607431768211456"};
    for (String s : ints) {
      BigInteger b = new BigInteger(s);
      for (String format : INTEGER_FORMATS) {
        f(format, b);
      }
    }
    String[] decimals = {"0", "0.000", "0E+5", "-0.00", "1", "-1", "0.5", "2.5", "-2.5", "0.05",
        "0.15", "0.25", "9.9999", "99999.5", "0.0001", "0.00009999", "0.000099995", "123456.789",
        "-123456.789", "1E+20", "1.5E-20", "-9.5E+7", "12345678901234567890.12345678901234567890",
        "1E-100", "999999.5", "999999.4", "100000", "1000000"};
    for (String s : decimals) {
      BigDecimal d = new BigDecimal(s);
      for (String format : DECIMAL_FORMATS) {
        f(format, d);
      }
    }
    Random rnd = new Random(17);
    String flags = "-+ 0,(#";
    for (int i = 0; i < 1500; i++) {
      StringBuilder sb = new StringBuilder("%");
      for (int k = rnd.nextInt(3); k > 0; k--) {
        sb.append(flags.charAt(rnd.nextInt(flags.length())));
      }
      if (rnd.nextBoolean()) {
        sb.append(1 + rnd.nextInt(30));
      }
      boolean decimal = rnd.nextBoolean();
      if (decimal && rnd.nextBoolean()) {
        sb.append('.').append(rnd.nextInt(25));
      }
      sb.append(decimal ? "efgEG".charAt(rnd.nextInt(5)) : "doxX".charAt(rnd.nextInt(4)));
      BigInteger u = new BigInteger(1 + rnd.nextInt(150), rnd);
      if (rnd.nextBoolean()) {
        u = u.negate();
      }
      Object arg = decimal ? new BigDecimal(u, rnd.nextInt(60) - 20) : u;
      f(sb.toString(), arg);
    }
  }
}
