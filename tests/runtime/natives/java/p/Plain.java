package p;

public class Plain {
  public int value() {
    return 42;
  }
}
