package p;

// int and String ConstantValue attributes, read by a static method.
public class Values {
  static final int K = 42;
  static final String NAME = "values";

  static int k() {
    return K;
  }
}
