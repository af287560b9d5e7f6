package p;

// A class constant (ldc of a class), which the built-in tier does not
// compile yet.
public class ClassConstant {
  static Object type() {
    return ClassConstant.class;
  }
}
