package lib;

public class R2 {
  public static int b = R1.a + 10;

  static {
    System.out.println("init lib.R2 b=" + b);
  }
}
