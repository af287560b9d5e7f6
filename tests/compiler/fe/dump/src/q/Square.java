package q;
public class Square extends p.Shape {
  float side;
  short s;
  char c;
  p.Circle[][] nested;
  public double area() { return side * side; }
  void helper() { }
  public int rank(long[] weights) { return 0; }
  protected void finalize() { }
}
