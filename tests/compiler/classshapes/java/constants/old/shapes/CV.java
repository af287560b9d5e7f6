package shapes;

// The version Constants is compiled against: plain statics, read by getstatic.
public class CV {
  public static boolean Z = false;
  public static byte B = 1;
  public static char C = 'a';
  public static short S = 2;
  public static int I = 3;
  public static long J = 4L;
  public static float F = 5f;
  public static double D = 6.0;
  public static String T = "old";
  public static int MIN = 0;
  public static long MAX = 0;
  public static double NAN = 0;
  public static float NEGATIVE_ZERO = 0;
  public static int counted = 0;
  public static Object ref = null;
}
