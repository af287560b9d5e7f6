package java.lang;

/** A failed assertion. */
public class AssertionError extends Error {
  public AssertionError() {}

  private AssertionError(String message) {
    super(message);
  }

  public AssertionError(Object detail) {
    this(String.valueOf(detail));
    if (detail instanceof Throwable) {
      initCause((Throwable) detail);
    }
  }

  public AssertionError(boolean detail) {
    this(String.valueOf(detail));
  }

  public AssertionError(char detail) {
    this(String.valueOf(detail));
  }

  public AssertionError(int detail) {
    this(String.valueOf(detail));
  }

  public AssertionError(long detail) {
    this(String.valueOf(detail));
  }

  public AssertionError(float detail) {
    this(String.valueOf(detail));
  }

  public AssertionError(double detail) {
    this(String.valueOf(detail));
  }

  public AssertionError(String message, Throwable cause) {
    super(message, cause);
  }
}
