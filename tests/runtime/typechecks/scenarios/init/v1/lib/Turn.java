package lib;

// v1: a constant the driver's code holds itself; v2 computes it.
public class Turn {
  public static final int K = 1;
}
