package p;
public class Circle extends Shape implements Labelled {
  double r;
  byte flags;
  public Circle(double r) { this.r = r; }
  public double area() { return 3 * r * r; }
  void helper() { }
  public int rank(long[] weights) { return weights.length; }
  private int secret() { return 1; }
  public final String shout(String[] words, boolean loud) { return ""; }
}
