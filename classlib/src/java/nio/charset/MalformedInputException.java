package java.nio.charset;

/** The input of a coder is not a legal sequence of its charset. */
public class MalformedInputException extends CharacterCodingException {
  private static final long serialVersionUID = -3438823399834806194L;

  private int inputLength;

  public MalformedInputException(int inputLength) {
    this.inputLength = inputLength;
  }

  public int getInputLength() {
    return inputLength;
  }

  @Override
  public String getMessage() {
    return "Input length = " + inputLength;
  }
}
