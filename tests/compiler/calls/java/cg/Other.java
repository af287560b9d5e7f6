package cg;

// Static fields of another class, which the harness knows only by name:
// Linked reaches them through its link cache.
public class Other {
  static int count;
  static long big;
  static double real;
  static short half;
}
