package p1;

/** The package-private form that the run uses. */
class Hidden {
  public static int value() {
    return 42;
  }
}
