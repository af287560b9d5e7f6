package cg;

// A static method taking a reference, which the harness runs with the
// reference checks of incoming arguments on.
public class Refs {
  static int orElse(Object o, int a) {
    return o == null ? a : a + 1;
  }
}
