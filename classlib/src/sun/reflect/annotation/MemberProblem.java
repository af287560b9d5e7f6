package sun.reflect.annotation;

/**
 * The value of an annotation element that could not be made (a missing class or enum constant,
 * data of the wrong type): reading the element raises the exception it describes.
 */
final class MemberProblem {
  private final RuntimeException exception;
  /** How toString shows the element. */
  private final String shown;

  MemberProblem(RuntimeException exception, String shown) {
    this.exception = exception;
    this.shown = shown;
  }

  RuntimeException exception() {
    return exception;
  }

  @Override
  public String toString() {
    return shown;
  }
}
