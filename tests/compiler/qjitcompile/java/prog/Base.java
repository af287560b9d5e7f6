package prog;

public abstract class Base implements Shape {
  static final String KIND = "base";
  static int made;
  protected int w;
  Object tag;

  protected Base(int w) {
    this.w = w;
    made = made + 1;
  }

  public static int count() {
    return made;
  }
}
