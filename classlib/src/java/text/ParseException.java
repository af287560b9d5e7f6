package java.text;

/** A text that does not parse, with the offset where parsing failed. */
public class ParseException extends Exception {
  private static final long serialVersionUID = 2703218443322787634L;

  private final int errorOffset;

  public ParseException(String s, int errorOffset) {
    super(s);
    this.errorOffset = errorOffset;
  }

  public int getErrorOffset() {
    return errorOffset;
  }
}
