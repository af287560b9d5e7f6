package p;
public abstract class Shape implements Named {
  protected int id;
  double[] coords;
  public String title;
  static int count;
  public abstract double area();
  void helper() { }
  public String describe(int[][] grid, Object[] extra) { return title; }
  public static Shape[] make(long seed, char kind) { return new Shape[0]; }
  protected void finalize() { }
}
