package p;

// A class constant (ldc of a class).
public class ClassConstant {
  static Object type() {
    return ClassConstant.class;
  }
}
