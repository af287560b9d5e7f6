package lib;

// R1 and R2 use each other while initialising: the second sees the first's
// field before it is set.
public class R1 {
  public static int a = R2.b + 1;

  static {
    System.out.println("init lib.R1 a=" + a);
  }
}
