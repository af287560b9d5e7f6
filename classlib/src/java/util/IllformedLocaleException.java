package java.util;

/** A locale part or language tag that is not well-formed, with the index of the fault. */
public class IllformedLocaleException extends RuntimeException {
  private static final long serialVersionUID = -5245986824925681401L;

  private int errorIndex = -1;

  public IllformedLocaleException() {
    super();
  }

  public IllformedLocaleException(String message) {
    super(message);
  }

  /** The message gains " [at index n]" when the index is not negative. */
  public IllformedLocaleException(String message, int errorIndex) {
    super(message + (errorIndex < 0 ? "" : " [at index " + errorIndex + "]"));
    this.errorIndex = errorIndex;
  }

  /** The index of the fault, -1 if unknown. */
  public int getErrorIndex() {
    return errorIndex;
  }
}
