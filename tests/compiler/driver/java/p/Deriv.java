package p;

// A superclass call of an overridden method, a private method, a call
// through an interface's default method, and a user exception thrown and
// caught by type.
public class Deriv extends Sound implements Named {
  static class Failure extends RuntimeException {}

  public int area() {
    return super.area() + twice(x);
  }

  private int twice(int v) {
    return v + v;
  }

  int describe() {
    try {
      if (x < 0) {
        throw new Failure();
      }
      return tag() + area();
    } catch (Failure f) {
      return -1;
    }
  }
}
