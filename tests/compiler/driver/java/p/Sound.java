package p;

public class Sound implements Shape {
  static final int K = 42;
  static final String NAME = "sound";
  static int count;
  int x;

  public int area() {
    return x * K;
  }

  Part part() {
    count++;
    return new Part(this);
  }
}
