package shapes;

// Recompiled alone: every field but `counted` and `ref` is a constant, set
// by its ConstantValue attribute alone (no putstatic in <clinit>).
public class CV {
  public static final boolean Z = true;
  public static final byte B = -128;
  public static final char C = '\uffee';
  public static final short S = -300;
  public static final int I = 123;
  public static final long J = 456L;
  public static final float F = 1.5f;
  public static final double D = -2.25;
  public static final String T = "text";
  public static final int MIN = Integer.MIN_VALUE;
  public static final long MAX = Long.MAX_VALUE;
  public static final double NAN = Double.NaN;
  public static final float NEGATIVE_ZERO = -0.0f;
  // Set by <clinit>, beside the constants.
  public static int counted = 7 * I;
  public static Object ref = new StringBuilder("ref");
}
