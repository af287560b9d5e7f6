import java.io.BufferedReader;
import java.io.InputStreamReader;

/**
 * Float and double text and parsing on request: each line of standard input is an operation and
 * its argument in hexadecimal ("d" and "f": the raw bits to print with toString, "hd" and "hf":
 * the same with toHexString, "pd" and "pf": a text to parse, as UTF-16 units of four hex digits
 * each); each answer is one line, the result as UTF-16 units of four hex digits each (a parse
 * answers "=double:" or "=float:" and the raw bits, or "!" and the exception's simple class name
 * and message). The class library's checker (tests/classlib/ImplCheck.java --through-qrun)
 * drives it under qrun and compares the answers with java 17's.
 */
public class NumberText {
  static String hexUnits(String text) {
    StringBuilder b = new StringBuilder(text.length() * 4);
    for (int i = 0; i < text.length(); i++) {
      String h = Integer.toHexString(text.charAt(i) | 0x10000);
      b.append(h, 1, 5);
    }
    return b.toString();
  }

  static String fromHexUnits(String hex) {
    StringBuilder b = new StringBuilder(hex.length() / 4);
    for (int i = 0; i + 4 <= hex.length(); i += 4) {
      b.append((char) Integer.parseInt(hex.substring(i, i + 4), 16));
    }
    return b.toString();
  }

  static String failure(RuntimeException e) {
    String name = e.getClass().getName();
    return "!" + name.substring(name.lastIndexOf('.') + 1) + ": " + e.getMessage();
  }

  static String answer(String operation, String argument) {
    if (operation.equals("d")) {
      return Double.toString(Double.longBitsToDouble(Long.parseUnsignedLong(argument, 16)));
    } else if (operation.equals("f")) {
      return Float.toString(Float.intBitsToFloat(Integer.parseUnsignedInt(argument, 16)));
    } else if (operation.equals("hd")) {
      return Double.toHexString(Double.longBitsToDouble(Long.parseUnsignedLong(argument, 16)));
    } else if (operation.equals("hf")) {
      return Float.toHexString(Float.intBitsToFloat(Integer.parseUnsignedInt(argument, 16)));
    } else if (operation.equals("pd")) {
      try {
        double d = Double.parseDouble(fromHexUnits(argument));
        return "=double:" + Long.toHexString(Double.doubleToRawLongBits(d));
      } catch (RuntimeException e) {
        return failure(e);
      }
    } else if (operation.equals("pf")) {
      try {
        float f = Float.parseFloat(fromHexUnits(argument));
        return "=float:" + Integer.toHexString(Float.floatToRawIntBits(f));
      } catch (RuntimeException e) {
        return failure(e);
      }
    }
    return "?" + operation;
  }

  public static void main(String[] args) throws Exception {
    BufferedReader in = new BufferedReader(new InputStreamReader(System.in, "US-ASCII"));
    String line;
    while ((line = in.readLine()) != null) {
      int space = line.indexOf(' ');
      String operation = space < 0 ? line : line.substring(0, space);
      String argument = space < 0 ? "" : line.substring(space + 1);
      System.out.println(hexUnits(answer(operation, argument)));
    }
  }
}
