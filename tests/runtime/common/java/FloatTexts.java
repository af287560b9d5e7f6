// Writes, one per line, the bits of a float (hex) and Float.toString of it:
// the texts the intern table's load-factor message must match (values whose
// text is the shortest one that reads back, as most are).
import java.io.PrintStream;

public class FloatTexts {
  public static void main(String[] args) throws Exception {
    float[] samples = {
      0.0f, -0.0f, -1.0f, -0.5f, -0.1f, -0.001f, -0.00099f, -1.0e-5f, -123456.7f, -9999999.0f,
      -1.0e7f, -1.2345e8f, -Float.MAX_VALUE,
      Float.NEGATIVE_INFINITY, -3.0f, -100.0f, -0.75f, -1.0e-3f
    };
    try (PrintStream out = new PrintStream(args[0], "UTF-8")) {
      for (float f : samples) {
        out.println(Integer.toHexString(Float.floatToRawIntBits(f)) + " " + Float.toString(f));
      }
    }
  }
}
